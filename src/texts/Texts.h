#pragma once

// Every caption, message, filter and default text of the program, in one
// place. Two-line messages keep their lone carriage return; the message
// service shows it as a line break.

namespace veltrin::texts {

// Program
inline constexpr const char* kAppTitle = "Veltrin";
inline constexpr const char* kRenderCaption = "Render Window";
inline constexpr const char* kViewerCaption = "256 Colors Palette Viewer";

// Main window: tabs
inline constexpr const char* kTabFractal = "Fractal";
inline constexpr const char* kTabAnimation = "Animation";
inline constexpr const char* kTabAbout = "About";

// Main window: "Fractal" tab
inline constexpr const char* kFrmFrac = "Kind of Fractal";
inline constexpr const char* kOptMandel = "Mandelbrot Set";
inline constexpr const char* kOptJulia = "Julia Set";
inline constexpr const char* kFrmRes = "Resolution";
inline constexpr const char* kResolutions[] = {"64*64",   "128*128", "256*256", "320*200",
                                               "320*240", "512*384", "640*480", "800*600"};
inline constexpr int kDefaultResolutionIndex = 2;
inline constexpr const char* kFrnCol = "Colors";
inline constexpr const char* kColBW = "Black n' White";
inline constexpr const char* kCol16Ban = "16 Colors Banded";
inline constexpr const char* kCol16Fol = "16 Colors Folded";
inline constexpr const char* kCol256 = "256 Colors";
inline constexpr const char* kColTrue = "True Colors";
inline constexpr const char* kColSmooth = "Smooth Colors";
inline constexpr const char* kChoosePal = "Choose Palette";
inline constexpr const char* kFrmZoom = "Zoom Factor";
inline constexpr const char* kZoom2 = "x2";
inline constexpr const char* kZoom4 = "x4";
inline constexpr const char* kZoom8 = "x8";
inline constexpr const char* kFrmJulia = "Julia Variables";
inline constexpr const char* kLblCx = "cx:";
inline constexpr const char* kLblCy = "cy:";
inline constexpr double kDefaultCx = -0.74543;  // shown in the user's locale
inline constexpr double kDefaultCy = 0.11301;
inline constexpr const char* kFrmMaxiter = "Max Iterations";
inline constexpr const char* kMaxIterDefault = "2048";
inline constexpr const char* kMaxIterLow = "64";
inline constexpr const char* kMaxIter256 = "256";
inline constexpr const char* kMaxIterCap = "2048";
inline constexpr double kMaxIterCapValue = 2048;
inline constexpr const char* kBtnDraw = "Draw";
inline constexpr const char* kBtnStop = "Stop";
inline constexpr const char* kProgressStart = "0%";

// Main window: "Animation" tab
inline constexpr const char* kFrmNbFrames = "Number of frames";
inline constexpr const char* kNbFramesDefault = "50";
inline constexpr const char* kFrmStep = "Step";
inline constexpr double kDefaultStep = 0.0001;  // shown in the user's locale
inline constexpr const char* kFrmOutput = "Output Name";
inline constexpr const char* kOutputDefault = "Julia";
inline constexpr const char* kFrmMisc = "Misc";
inline constexpr const char* kChkLoop = "Loop";
inline constexpr const char* kAnimSpeedTxt = "Speed:";
inline constexpr const char* kAnimSpeedDefault = "1000";
inline constexpr const char* kBtnAnimationGo = "Create Animation";
inline constexpr const char* kNoticeTxt =
    "Note that the resolution and the numbers of colors depends on the values specified in the panel 'Fractal'.";

// Main window: "About" tab
inline constexpr const char* kAboutTitle = "Veltrin 1.0\rA small fractal explorer, by the Veltrin team";
inline constexpr const char* kStatusFrame = "Status";
inline constexpr const char* kStatusText = "Free software. Draw, zoom, animate and save escape-time fractals.";

// Accessible names of controls that have no caption of their own
inline constexpr const char* kAccTabs = "Tabs";
inline constexpr const char* kAccRenderProgress = "Render progress";
inline constexpr const char* kAccAnimationProgress = "Animation progress";
inline constexpr const char* kAccMandelPicture = "Mandelbrot picture";
inline constexpr const char* kAccJuliaPicture = "Julia picture";

// Menu
inline constexpr const char* kFileExit = "&Exit";
inline constexpr const char* kSavPic = "&Save Picture";
inline constexpr const char* kMenuPalView = "&Palettes Viewer";

// "View" menu: exploring
inline constexpr const char* kMenuView = "&View";
inline constexpr const char* kViewBack = "&Back";
inline constexpr const char* kViewForward = "&Forward";
inline constexpr const char* kViewZoomOut = "Zoom &Out";
inline constexpr const char* kViewJuliaHere = "&Julia Set Here";
// Shown once when a view becomes finer than the engine can resolve.
inline constexpr const char* kPrecisionLimit =
    "This view has reached the limit of the engine's precision: from here the picture will show blocks.\r"
    "Back returns to the previous view.";

// File dialogs
inline constexpr const char* kDialogTitle = "Palette Files";
inline constexpr const char* kPaletteFilter =
    "Palette Files (*.dib,*.bmp, *.pal)|*.dib;*.bmp;*.pal|All Files (*.*)|*.*";
inline constexpr const char* kSaveFilter = "Windows Bitmap (*.dib, *.bmp)|*.bmp;*.dib";
inline constexpr const char* kPalettesFolder = "Palettes";
inline constexpr const char* kViewerDialogTitle = "Open a 256 colors Palette file";
inline constexpr const char* kViewerFilter =
    "Bitmap files (*.dib, *.bmp)|*.bmp;*.dib|Jasc Palette Files (*.pal)|*.pal";
inline constexpr const char* kViewerInitialFolder = ".\\Palettes";

// Palette viewer
inline constexpr const char* kBtnOpen = "Open";
inline constexpr const char* kBtnExit = "Exit";
inline constexpr const char* kLblPreview = "Color Preview:";
inline constexpr const char* kLblRed = "Red:";
inline constexpr const char* kLblGreen = "Green:";
inline constexpr const char* kLblBlue = "Blue:";
inline constexpr const char* kFrmAbout = "About";
inline constexpr const char* kCopyright = "Veltrin palette viewer, by the Veltrin team";
inline constexpr const char* kEmailLabel = "Visit the Veltrin web page";
// Accessible names of the viewer's two picture boxes that have no caption.
inline constexpr const char* kAccColors = "Palette colors";
inline constexpr const char* kAccChosenColor = "Chosen color";
// Shown when the desktop could not open the web page; the address follows.
inline constexpr const char* kCannotOpenLink = "The web page could not be opened:\r";

// Messages of the render loop
inline constexpr const char* kRenderComplete = "Render complete.\rElapsed time: ";
inline constexpr const char* kSecondsSuffix = " seconds.";

// Messages of render preparation
inline constexpr const char* kChooseResolution = "Please choose a resolution.";
inline constexpr const char* kChoosePalette = "Please choose a palette.";
inline constexpr const char* kMaxIterNotNumber = "Max Iteration is not a number.";
inline constexpr const char* kCxNotNumber = "Cx is not a number.";
inline constexpr const char* kCyNotNumber = "Cy is not a number.";
inline constexpr const char* kUseComma = "Use coma instead of dot.";  // comma locales
inline constexpr const char* kUseDot = "Use dot instead of coma.";    // other locales
inline constexpr const char* kCxRange = "Cx must be between -2 and 2";
inline constexpr const char* kCyRange = "Cy must be between -2 and 2";
inline constexpr const char* kResetZoom = "Would you like to re-initialize zoom ?";

// Messages of the animation
inline constexpr const char* kBadFrames = "Specified number of frames is not correct.";
inline constexpr const char* kBadStep = "Specified step is not correct.";
inline constexpr const char* kBadSpeed = "Specified speed is not correct.";
inline constexpr const char* kAnimationComplete = "Animation complete.\rRender timer: ";
inline constexpr const char* kFrameExtension = ".bmp";

// Messages of the file commands
inline constexpr const char* kRenderActive = "Render is active or hasn't been ever launched.\rPlease retry.";
inline constexpr const char* kNot8BitPalette = "Not a 8 bits palette (256 colors).";
inline constexpr const char* kNotJasc = "Not a valid JASC palette !";
inline constexpr const char* kNot256Jasc = "Not a 256 colors JASC palette !";
inline constexpr const char* kNot8BitBitmap = "Not a 8 bits bitmap (256 colors).";
// Faults the program reports on its own; the file name follows.
inline constexpr const char* kCannotRead = "The file could not be read:\r";
// The reason given when a palette path names a pipe, a device or the like.
inline constexpr const char* kNotRegularFile = "It is not a regular file.";
inline constexpr const char* kIsFolder = "It is a folder.";
inline constexpr const char* kNotWritable = "The existing file may not be written over.";
inline constexpr const char* kNoFileName = "No file name was given.";
inline constexpr const char* kCannotEncode = "The picture could not be encoded.";
inline constexpr const char* kCannotSave = "The picture could not be saved:\r";
inline constexpr const char* kCannotSaveFrame = "The animation frame could not be saved, the animation ends:\r";
// Reasons a frame name is refused: frames are files of the start-up folder.
inline constexpr const char* kOutputNameEmpty = "The output name is empty.";
inline constexpr const char* kOutputNameSeparator = "The output name must not contain a folder separator.";

// Message box styles and results
// The values are the classic message-box codes, so logs and tests read alike.
enum class MessageStyle { Ok = 0, YesNo = 4, Critical = 16, Information = 64 };
inline constexpr int kResultOk = 1;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

}  // namespace veltrin::texts
