#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/Coloring.h"
#include "engine/View.h"
#include "palette/Records.h"

class QWidget;

namespace veltrin::ui {

class RenderActivity;
class RenderWindow;

// What the main window's commands (exploring, pictures, and those to come)
// may ask of the window and tell it. The window implements it; a command
// sees this and nothing else of the window, so no command writes into the
// window's widgets or another command's.
class WindowPort {
public:
    // The options.
    virtual FractalKind SelectedKind() const = 0;
    virtual ColorMode SelectedMode() const = 0;
    // 2, 4 or 8.
    virtual std::int16_t SelectedZoomFactor() const = 0;
    virtual void SelectKind(FractalKind kind) = 0;
    // Checks the mode's option, which puts the mode's limit into its field.
    virtual void SelectMode(ColorMode mode) = 0;
    // Smooth Colors' density: the one Draw last accepted from its field,
    // which the renders use. Setting it shows it in the field too.
    virtual double SmoothDensity() const = 0;
    virtual void SetSmoothDensity(double density) = 0;
    // Everything Smooth Colors and the distance shading are drawn with, as
    // Draw last accepted it (the density as above); setting it shows it in
    // the fields and the Colouring tab, Auto boxes off.
    virtual SmoothStyle SmoothSettings() const = 0;
    virtual void SetSmoothSettings(const SmoothStyle& style) = 0;
    // Whether the distance shading's depth is chosen from the picture.
    virtual bool AutoDepth() const = 0;

    // The fields, as the user types them (in the user's locale).
    virtual QString LimitText() const = 0;
    virtual void SetLimitText(const QString& text) = 0;
    virtual QString CxText() const = 0;
    virtual QString CyText() const = 0;
    virtual void SetConstantTexts(const QString& cx, const QString& cy) = 0;
    // The chosen resolution's width and height; chooses the default first
    // when none is chosen.
    virtual std::array<int, 2> ChosenResolution() = 0;
    // Chooses the entry "width*height", adding it when the list has none.
    virtual void ChooseResolution(int width, int height) = 0;

    // The view in the engine state, under the kind selected, with the
    // constant and the limit in force.
    virtual View CurrentView() const = 0;
    // Puts v's bounds, constant and limit into the engine state and selects
    // its kind; draws nothing and leaves the fields' texts as they are.
    virtual void SelectView(const View& v) = 0;

    // Deep views: whether they are counted one iteration at a time (the
    // Location tab's Exact) rather than with bilinear steps.
    virtual bool ExactDeep() const = 0;
    virtual void SetExactDeep(bool exact) = 0;
    // The view the last drag zoom was made from, while the view shown is
    // still the one that zoom made (Zoom Out gives it back); taken once.
    virtual std::optional<View> TakeZoomedFrom() = 0;
    // Automatic limits (the Location tab's Auto): the floor, or nullopt for
    // the limit as given. While there is one, a zoom draws its view at the
    // limit the picture zoomed from asks for.
    virtual void SetAutoLimitFloor(std::optional<std::int32_t> floor) = 0;
    virtual std::optional<std::int32_t> AutoLimitFloor() const = 0;
    // Before a zoom draws the view in force: takes the automatic limit from
    // the picture shown, when Auto is on and that picture has escaped pixels.
    virtual void AutoLimitForZoom() = 0;

    // Whether Draw in 256 Colors has a palette.
    virtual bool PaletteChosen() const = 0;
    // Makes colours the palette of 256 Colors; source is where they came
    // from, and counts as the palette chosen.
    virtual void SetPalette(const std::array<PalEntry, 256>& colours, const QString& source) = 0;

    // As the Draw button: the fields are prepared, then rendered.
    virtual void Draw() = 0;
    // Renders the engine state's view now, with the settings in force, as a
    // zoom does (the render window is sized first when the picture's size
    // is not the surface's).
    virtual void DrawView() = 0;
    virtual RenderWindow& RenderSurface() = 0;
    virtual RenderActivity& Activity() = 0;
    // The window itself: the parent of a command's dialogs, and where its
    // keys are active.
    virtual QWidget& Widget() = 0;

protected:
    ~WindowPort() = default;
};

}  // namespace veltrin::ui
