/*
 * Edits the fields of the main window, runs PrepareRender and checks both the message shown and
 * the engine state left behind. A table covers the field checks, with a new rig for each row;
 * separate tests cover the hint in a dot locale, the question asked after a zoom and a Draw whose
 * check fails. PrepareRender works in steps and stops at the first failing one, so values taken
 * earlier stay set while later ones keep their old content.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRadioButton>
#include <functional>

#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"

namespace veltrin {
namespace {

// One row of the table: setup edits the window, PrepareRender runs, the message is compared, then
// check looks at the result. The style is compared only when a message is expected, so rows with
// an empty message carry Ok as a filler.
struct Case {
    const char* name;
    // Called without a null test, so a row must supply it.
    std::function<void(ui::FracWindow&, EngineState&)> setup;
    QString message;  // empty: none expected
    texts::MessageStyle style;
    // May be null when the message alone decides the row.
    std::function<void(ui::FracWindow&, EngineState&)> check;
};

// Field texts in a comma locale -> the message and the resulting state.
TEST(PrepareRender, FieldsTable) {
    // Stays in force for the whole table, rig construction included, so field texts, parsing and
    // the hint in the messages agree on the comma.
    const test::LocaleScope comma(test::French());
    const Case cases[] = {
        {"limit above the cap", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("5000"); }, "", texts::MessageStyle::Ok,
         [](auto& w, auto& s) {
             // The capped limit is written back to the field as well as to the state.
             EXPECT_EQ(test::Find<QLineEdit>(w, "mxIter")->text(), "2048");
             EXPECT_EQ(s.maxIter, 2048);
         }},
        {"fractional limit above the cap", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("2048,5"); }, "", texts::MessageStyle::Ok,
         [](auto& w, auto& s) {
             // 2048.5 would round to 2048 by itself, so the state alone proves little; the field
             // text shows that the fraction is gone there too.
             EXPECT_EQ(test::Find<QLineEdit>(w, "mxIter")->text(), "2048");
             EXPECT_EQ(s.maxIter, 2048);
         }},
        {"limit rounds halves to even", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("64,5"); }, "", texts::MessageStyle::Ok,
         [](auto&, auto& s) { EXPECT_EQ(s.maxIter, 64); }},
        {"limit rounds to nearest", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("63,5"); }, "", texts::MessageStyle::Ok,
         [](auto&, auto& s) { EXPECT_EQ(s.maxIter, 64); }},
        {"limit below the 16-bit range is clamped", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("-40000"); }, "", texts::MessageStyle::Ok,
         [](auto&, auto& s) { EXPECT_EQ(s.maxIter, -32768); }},
        {"dot in a comma locale", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("1.5"); },
         "Max Iteration is not a number.", texts::MessageStyle::Critical,
         [](auto&, auto& s) {
             EXPECT_EQ(s.resWidth, 256);  // set before the failing step
             // Still the initial zero: a text that fails to parse stores nothing.
             EXPECT_EQ(s.maxIter, 0);
             EXPECT_EQ(s.xMax, 0.0);  // view untouched
             EXPECT_FALSE(s.renderStopped);
         }},
        {"limit not a number", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("abc"); },
         "Max Iteration is not a number.", texts::MessageStyle::Critical, [](auto& w, auto&) { EXPECT_EQ(test::Find<QLineEdit>(w, "mxIter")->text(), "abc"); }},
        {"limit infinite", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("1e400"); }, "Max Iteration is not a number.",
         texts::MessageStyle::Critical, nullptr},
        {"no resolution", [](auto& w, auto&) { test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(-1); },
         "Please choose a resolution.", texts::MessageStyle::Information, [](auto&, auto& s) { EXPECT_EQ(s.resWidth, 0); }},
        {"256 colours without a palette", [](auto& w, auto&) { test::Find<QRadioButton>(w, "Col256")->click(); }, "Please choose a palette.",
         texts::MessageStyle::Information, [](auto&, auto& s) { EXPECT_EQ(s.resWidth, 0); }},
        {"256 colours after a file was chosen",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "Col256")->click();
             // A name in the shared dialog is enough to pass the palette check; the row above,
             // without one, gets the message.
             w.SharedFileDialog().fileName = "x.pal";
         },
         "", texts::MessageStyle::Ok, [](auto&, auto& s) { EXPECT_EQ(s.maxIter, 256); }},
        {"resolution 320*200", [](auto& w, auto&) { test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(3); }, "", texts::MessageStyle::Ok,
         [](auto& w, auto& s) {
             // Width and height differ here, so swapping them would show up.
             EXPECT_EQ(s.resWidth, 320);
             EXPECT_EQ(s.resHeight, 200);
             EXPECT_EQ(w.Render()->size(), QSize(320, 200));
         }},
        {"julia defaults", [](auto& w, auto&) { test::Find<QRadioButton>(w, "OptJulia")->click(); }, "", texts::MessageStyle::Ok,
         [](auto&, auto& s) {
             // The default Julia view spans -1.5 to 1.5 on each axis, shifted by minus the
             // constant: xMin is -1.5 + 0.74543 = -0.75457, and yMax is 1.5 - 0.11301 = 1.38699.
             EXPECT_DOUBLE_EQ(s.juliaCx, -0.74543);
             EXPECT_DOUBLE_EQ(s.juliaCy, 0.11301);
             EXPECT_DOUBLE_EQ(s.xMin, -0.75457);
             EXPECT_DOUBLE_EQ(s.xMax, 2.24543);
             EXPECT_DOUBLE_EQ(s.yMin, -1.61301);
             EXPECT_DOUBLE_EQ(s.yMax, 1.38699);
         }},
        {"cx not a number",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "OptJulia")->click();
             // The dot makes this text invalid under the comma locale; the value itself would be
             // within range.
             test::Find<QComboBox>(w, "CxInput")->setEditText("-0.5");
         },
         "Cx is not a number.\rUse coma instead of dot.", texts::MessageStyle::Critical,
         [](auto&, auto& s) { EXPECT_EQ(s.juliaCx, 0.0); }},
        {"cy not a number",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "OptJulia")->click();
             test::Find<QComboBox>(w, "CyInput")->setEditText("nan");
         },
         "Cy is not a number.\rUse coma instead of dot.", texts::MessageStyle::Critical, nullptr},
        {"cx out of range",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "OptJulia")->click();
             test::Find<QComboBox>(w, "CxInput")->setEditText("3");
         },
         "Cx must be between -2 and 2", texts::MessageStyle::Critical, [](auto&, auto& s) { EXPECT_EQ(s.juliaCx, 0.0); }},
        {"cy out of range",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "OptJulia")->click();
             // Just past the end of the range, while the next row shows that exactly -2 and 2 are
             // accepted.
             test::Find<QComboBox>(w, "CyInput")->setEditText("-2,0001");
         },
         "Cy must be between -2 and 2", texts::MessageStyle::Critical, nullptr},
        {"cx at the range ends",
         [](auto& w, auto&) {
             test::Find<QRadioButton>(w, "OptJulia")->click();
             test::Find<QComboBox>(w, "CxInput")->setEditText("-2");
             test::Find<QComboBox>(w, "CyInput")->setEditText("2");
         },
         "", texts::MessageStyle::Ok,
         [](auto&, auto& s) {
             EXPECT_EQ(s.juliaCx, -2.0);
             EXPECT_EQ(s.juliaCy, 2.0);
         }},
        {"group separator rejected", [](auto& w, auto&) { test::Find<QLineEdit>(w, "mxIter")->setText("1\u202f000"); },
         "Max Iteration is not a number.", texts::MessageStyle::Critical, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because several checks rely on initial zeros, such as resWidth 0
        // after a missing resolution.
        test::MainWindowRig rig;
        // The names are references to the rig's members, bound in declaration order, so reordering
        // those members would break this line.
        auto& [s, f, w] = rig;
        c.setup(w, s);
        w.PrepareRender();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.messages.shown.empty()) << f.messages.Texts().join("|").toStdString();
        } else {
            // Guards the indexing below. A failure here leaves the whole test, so the remaining
            // rows do not run.
            ASSERT_EQ(f.messages.shown.size(), 1u);
            EXPECT_EQ(f.messages.shown[0].first, c.message);
            EXPECT_EQ(f.messages.shown[0].second, c.style);
        }
        EXPECT_FALSE(s.renderStopped);
        if (c.check) c.check(w, s);
    }
}

// No locale scope here: the C locale that main sets as default applies, and with it the dot.
TEST(PrepareRender, DotLocaleHintNamesTheDot) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QRadioButton>(w, "OptJulia")->click();
    test::Find<QComboBox>(w, "CxInput")->setEditText("-0,5");  // a group separator in this locale: rejected
    w.PrepareRender();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, "Cx is not a number.\rUse dot instead of coma.");
}

TEST(PrepareRender, AfterAZoomEachDrawAsks) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    w.PrepareRender();
    // A cleared zoomReset is what makes PrepareRender ask; the first call above ran with the flag
    // set and went through silently.
    s.zoomReset = false;
    s.xMin = 0.25;  // a zoomed view

    // The answer has to be in place before the call, since the question is asked inside
    // PrepareRender.
    f.messages.answers = {texts::kResultNo};
    w.PrepareRender();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, "Would you like to re-initialize zoom ?");
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
    EXPECT_EQ(s.xMin, 0.25);
    EXPECT_FALSE(s.zoomReset);

    // No keeps the view even when the kind changed in between.
    test::Find<QRadioButton>(w, "OptJulia")->click();
    f.messages.answers = {texts::kResultNo};
    w.PrepareRender();
    EXPECT_EQ(s.xMin, 0.25);

    f.messages.answers = {texts::kResultYes};
    w.PrepareRender();
    // Yes loads the default view of the kind now selected, which is Julia, so xMin is -0.75457 and
    // not the Mandelbrot -1.5.
    EXPECT_DOUBLE_EQ(s.xMin, -0.75457);
    EXPECT_TRUE(s.zoomReset);
    // One question for each of the three calls made with zoomReset cleared.
    EXPECT_EQ(f.messages.shown.size(), 3u);
}

TEST(PrepareRender, FailedCheckStillRendersOnTheStateAsItIs) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);
    test::Find<QLineEdit>(w, "mxIter")->setText("64");
    test::Find<QPushButton>(w, "btnDraw")->click();
    // Drops the first Draw's messages so that the indexes below count from the second Draw.
    f.messages.shown.clear();
    test::Find<QLineEdit>(w, "mxIter")->setText("oops");
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(1);  // 128*128: taken before the failing check
    test::Find<QPushButton>(w, "btnDraw")->click();
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[0].first, "Max Iteration is not a number.");
    EXPECT_TRUE(f.messages.shown[1].first.startsWith("Render complete."));
    // The state is now a mix: the width comes from the second Draw, the limit from the first,
    // because the bad text stopped PrepareRender between the two.
    EXPECT_EQ(s.resWidth, 128);
    EXPECT_EQ(s.maxIter, 64);
    EXPECT_EQ(w.Render()->SurfaceWidth(), 64);  // the render window was not touched
    EXPECT_TRUE(s.renderStopped);
}

}  // namespace
}  // namespace veltrin
