/*
 * Supplies the wording of the windows, the message boxes and the command line as compile-time
 * strings, along with a few defaults, the message-box styles and the result codes. Widgets.h
 * decodes such texts from UTF-8 with T, and FileFault joins a lead to a path and a reason, which
 * is why many leads end in a carriage return. Other texts are pieces set around a number, or
 * patterns with %1 or {name} to be filled in. Filters follow the "description|patterns" form of
 * FileDialogState. VELTRIN_VERSION must be a quoted string if the build defines it; otherwise the
 * version is "0".
 */
#pragma once

// Every caption, message, filter and default text of the program, in one
// place. Two-line messages keep their lone carriage return; the message
// service shows it as a line break.

#ifndef VELTRIN_VERSION
#define VELTRIN_VERSION "0"
#endif

namespace veltrin::texts {

// Program
inline constexpr const char* kAppTitle = "Veltrin";
inline constexpr const char* kRenderCaption = "Render Window";
inline constexpr const char* kViewerCaption = "256 Colors Palette Viewer";

// Main window: tabs
inline constexpr const char* kTabFractal = "Fractal";
inline constexpr const char* kTabAnimation = "Animation";
inline constexpr const char* kTabAbout = "About";
inline constexpr const char* kTabLocation = "Location";
// The Colouring tab, after the Location tab.
inline constexpr const char* kTabColouring = "Colouring";
inline constexpr const char* kLblTransfer = "Transfer:";
inline constexpr const char* kAccTransfer = "Transfer";
inline constexpr const char* kTransferLinear = "Linear";
inline constexpr const char* kTransferLog = "Log";
inline constexpr const char* kLblDensityAuto = "Density:";
// The caption does not say what is automatic. kAccAutoDensity and kAccAutoDepth tell the density's
// box from the depth's for a screen reader.
inline constexpr const char* kChkAuto = "Auto";
inline constexpr const char* kAccAutoDensity = "Automatic density";
inline constexpr const char* kChkDistance = "Distance: shade by the distance estimate";
inline constexpr const char* kLblDepth = "Depth:";
inline constexpr const char* kAccDepth = "Shading depth";
inline constexpr const char* kAccAutoDepth = "Automatic depth";
inline constexpr const char* kLblShade = "Shade:";
inline constexpr const char* kAccShade = "Shade";

// Main window: "Fractal" tab
inline constexpr const char* kFrmFrac = "Kind of Fractal";
inline constexpr const char* kOptMandel = "Mandelbrot Set";
inline constexpr const char* kOptJulia = "Julia Set";
inline constexpr const char* kFrmRes = "Resolution";
// The position in this list matters: kDefaultResolutionIndex points into it, so an entry put in
// front of the default moves the default. The sizes are written with an asterisk, while the
// command line's --size takes an x.
inline constexpr const char* kResolutions[] = {"64*64",   "128*128", "256*256", "320*200",
                                               "320*240", "512*384", "640*480", "800*600"};
// Counted from 0: entry 0 is 64*64, 1 is 128*128 and 2 is 256*256, the same size the command line
// uses when --size is absent.
inline constexpr int kDefaultResolutionIndex = 2;
inline constexpr const char* kFrnCol = "Colors";
inline constexpr const char* kColBW = "Black n' White";
inline constexpr const char* kCol16Ban = "16 Colors Banded";
inline constexpr const char* kCol16Fol = "16 Colors Folded";
inline constexpr const char* kCol256 = "256 Colors";
inline constexpr const char* kColTrue = "True Colors";
inline constexpr const char* kColSmooth = "Smooth Colors";
// Smooth Colors' density, in the free room right of its option.
inline constexpr const char* kLblDensity = "Density:";
inline constexpr const char* kAccDensity = "Density";
// The same default as --density in kCliHelp; change both together. At 16, with the linear
// transfer, two pixels whose counts differ by 2 lie 32 ramp entries apart.
inline constexpr const char* kDensityDefault = "16";
// The bounds are those of kBadDensity, which writes 1/4096 out as a decimal.
inline constexpr const char* kDensityTip = "Ramp entries one count spans, 1/4096 to 4096";
inline constexpr const char* kChoosePal = "Choose Palette";
inline constexpr const char* kFrmZoom = "Zoom Factor";
inline constexpr const char* kZoom2 = "x2";
inline constexpr const char* kZoom4 = "x4";
inline constexpr const char* kZoom8 = "x8";
inline constexpr const char* kFrmJulia = "Julia Variables";
inline constexpr const char* kLblCx = "cx:";
inline constexpr const char* kLblCy = "cy:";
inline constexpr const char* kFrmMaxiter = "Max Iterations";
// Equal to kMaxIterCap today but a separate text, so the default can be lowered without moving the
// cap.
inline constexpr const char* kMaxIterDefault = "2048";
inline constexpr const char* kMaxIterLow = "64";
inline constexpr const char* kMaxIter256 = "256";
inline constexpr const char* kMaxIterCap = "2048";
// The number behind kMaxIterCap, as a double because that is what ParseNumber returns. Nothing
// links the two, so they have to be changed together.
inline constexpr double kMaxIterCapValue = 2048;
inline constexpr const char* kBtnDraw = "Draw";
inline constexpr const char* kBtnStop = "Stop";
// Must look like a later reading, a number followed by kPercentSuffix, or the panel changes its
// form at the first step.
inline constexpr const char* kProgressStart = "0%";
inline constexpr const char* kPercentSuffix = "%";  // after a progress panel's number

// Main window: "Animation" tab
inline constexpr const char* kFrmNbFrames = "Number of frames";
// A whole number can stay a fixed text: it has no decimal separator, and ParseNumber reads plain
// digits in every locale.
inline constexpr const char* kNbFramesDefault = "50";
inline constexpr const char* kFrmStep = "Step";
// Kept as a number because a fixed "0.0001" would fail in a comma locale: ToCForm returns an empty
// text at the dot, and ParseNumber then gives no value. NumberText writes it there as 0,0001,
// which ParseNumber reads back.
inline constexpr double kDefaultStep = 0.0001;  // shown in the user's locale
inline constexpr const char* kFrmOutput = "Output Name";
// Has no extension, as kFrameExtension supplies it. It must also pass the rules behind
// kOutputNameEmpty and kOutputNameSeparator.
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
// The progress panels show a bare percentage, so these two names are what tells the render's panel
// from the animation's.
inline constexpr const char* kAccRenderProgress = "Render progress";
inline constexpr const char* kAccAnimationProgress = "Animation progress";
inline constexpr const char* kAccMandelPicture = "Mandelbrot picture";
inline constexpr const char* kAccJuliaPicture = "Julia picture";

// Menu
inline constexpr const char* kFileExit = "&Exit";
// The ampersand marks the letter that picks the entry from the keyboard, and Qt does not display
// it. Entries of one menu need different letters: here E, S and P.
inline constexpr const char* kSavPic = "&Save Picture";
inline constexpr const char* kMenuPalView = "&Palettes Viewer";

// "View" menu: exploring
inline constexpr const char* kMenuView = "&View";
// The letters B, F, O and J are all different, so each key press reaches one entry. Zoom Out takes
// its O from the second word.
inline constexpr const char* kViewBack = "&Back";
inline constexpr const char* kViewForward = "&Forward";
inline constexpr const char* kViewZoomOut = "Zoom &Out";
inline constexpr const char* kViewJuliaHere = "&Julia Set Here";

// File dialogs
inline constexpr const char* kDialogTitle = "Palette Files";
// The text splits at each bar into description and pattern pairs, here three. A description may
// contain commas or brackets freely, but a stray or missing bar would shift every later pair and
// turn patterns into captions.
inline constexpr const char* kPaletteFilter =
    "Palette Files (*.dib,*.bmp, *.pal)|*.dib;*.bmp;*.pal|Other palettes (*.gpl *.map)|*.gpl;*.map|"
    "All Files (*.*)|*.*";
inline constexpr const char* kSaveFilter = "Windows Bitmap (*.dib, *.bmp)|*.bmp;*.dib";
inline constexpr const char* kPalettesFolder = "Palettes";
inline constexpr const char* kViewerDialogTitle = "Open a 256 colors Palette file";
// Unlike kPaletteFilter this has no "All Files" entry, so a palette with another extension is not
// listed in the viewer's dialog.
inline constexpr const char* kViewerFilter =
    "Bitmap files (*.dib, *.bmp)|*.bmp;*.dib|Jasc Palette Files (*.pal)|*.pal|"
    "Other palettes (*.gpl *.map)|*.gpl;*.map";
// The viewer's Save As: one entry per format it writes, in this order.
inline constexpr const char* kViewerSaveTitle = "Save the palette as";
// Each entry has a single pattern, so the chosen entry settles one extension as well as one
// format.
inline constexpr const char* kViewerSaveFilter =
    "Jasc Palette Files (*.pal)|*.pal|GIMP palette (*.gpl)|*.gpl|Fractint map (*.map)|*.map";
// Names the same folder as kPalettesFolder. PalettesFolder accepts either separator, so the
// backslash also works where the system uses a slash.
inline constexpr const char* kViewerInitialFolder = ".\\Palettes";

// Palette viewer
inline constexpr const char* kBtnOpen = "Open";
inline constexpr const char* kBtnExit = "Exit";
inline constexpr const char* kBtnSaveAs = "Save As\u2026";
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
// Begins with a space and ends the sentence, so it goes directly after the number:
// kRenderComplete, 1.5 and this give "Elapsed time: 1.5 seconds."
inline constexpr const char* kSecondsSuffix = " seconds.";

// Why a picture could not be drawn, in the window, the export dialog and
// the command line alike (a cancel says nothing of its own).
inline constexpr const char* kDrawRefused =
    "Veltrin does not draw this view: a deep view needs a radius of at least 1e-10000, a limit of at least 1 and "
    "2 \u00d7 2 pixels.";
// Names both remedies because a smaller picture and a lower limit each reduce the memory needed.
inline constexpr const char* kDrawOutOfMemory =
    "There is not enough memory to draw this view: draw a smaller picture, or give a lower limit.";
// For a failure that neither kDrawRefused nor kDrawOutOfMemory describes, so it offers no remedy.
inline constexpr const char* kDrawFailed = "The view could not be drawn: an unexpected fault ended the work.";

// One staged progress: the stage before the pixels, the percentage, and the
// time left once a stage has run for 2 seconds.
inline constexpr const char* kStageReference = "Orbit";
inline constexpr const char* kStageTable = "Table";
// With 42 percent done and 125 seconds to go, the pieces give "42%, 2 min 5 s left".
inline constexpr const char* kProgressParts = ", ";  // between the percentage and the time left
// The time is written first with one of the three patterns below, and the finished text then takes
// the place of %1.
inline constexpr const char* kTimeLeft = "%1 left";
// The two largest units are enough at each scale: 3720 seconds is "1 h 2 min", 125 seconds "2 min
// 5 s" and 45 seconds "45 s".
inline constexpr const char* kTimeHours = "%1 h %2 min";
inline constexpr const char* kTimeMinutes = "%1 min %2 s";
inline constexpr const char* kTimeSeconds = "%1 s";

// Messages of render preparation
inline constexpr const char* kChooseResolution = "Please choose a resolution.";
inline constexpr const char* kChoosePalette = "Please choose a palette.";
inline constexpr const char* kMaxIterNotNumber = "Max Iteration is not a number.";
// Also fits a typed infinity or NaN, since ParseNumber gives no value for either. DecimalHint
// supplies the advice that follows, because a wrong separator is a common cause.
inline constexpr const char* kCxNotNumber = "Cx is not a number.";
inline constexpr const char* kCyNotNumber = "Cy is not a number.";
// DecimalHint picks this when the locale's separator is exactly a comma. In such a locale "0.5" is
// refused rather than guessed at, so the user needs to be told what to type.
inline constexpr const char* kUseComma = "Use coma instead of dot.";  // comma locales
inline constexpr const char* kUseDot = "Use dot instead of coma.";    // dot locales
// Locales whose separator is neither: the separator stands between the two.
inline constexpr const char* kUseSeparatorBefore = "Use ";
// DecimalHint adds no spaces, so both come from this text and kUseSeparatorBefore. A locale that
// separates with U+066B gets "Use", that character, then "as the decimal separator."
inline constexpr const char* kUseSeparatorAfter = " as the decimal separator.";
inline constexpr const char* kCxRange = "Cx must be between -2 and 2";
inline constexpr const char* kCyRange = "Cy must be between -2 and 2";
// A question, so it needs MessageStyle::YesNo; the OK styles would leave the user no way to
// decline.
inline constexpr const char* kResetZoom = "Would you like to re-initialize zoom ?";

// Messages of the animation
inline constexpr const char* kBadFrames = "Specified number of frames is not correct.";
inline constexpr const char* kBadStep = "Specified step is not correct.";
inline constexpr const char* kBadSpeed = "Specified speed is not correct.";
// Ends in a space because the time follows on the same line, with kSecondsSuffix after it.
inline constexpr const char* kAnimationComplete = "Animation complete.\rRender timer: ";
// Includes the dot, so it is appended straight to the name. It has to agree with FrameWriter,
// which writes BMP data whatever the path says.
inline constexpr const char* kFrameExtension = ".bmp";

// Messages of the file commands
inline constexpr const char* kRenderActive = "Render is active or hasn't been ever launched.\rPlease retry.";
inline constexpr const char* kNot8BitPalette = "Not a 8 bits palette (256 colors).";
inline constexpr const char* kNotJasc = "Not a valid JASC palette !";
// Separate from kNotJasc: that one is for a file that is no JASC palette, this one for a JASC
// palette with another number of colours.
inline constexpr const char* kNot256Jasc = "Not a 256 colors JASC palette !";
inline constexpr const char* kNot8BitBitmap = "Not a 8 bits bitmap (256 colors).";
// Faults the program reports on its own; the file name follows.
inline constexpr const char* kCannotRead = "The file could not be read:\r";
// Ends in a carriage return because FileFault appends the path directly, then another return and
// the reason. The user sees three lines: this lead, the file, and for example "It is a folder."
inline constexpr const char* kCannotSavePalette = "The palette could not be saved:\r";
// A question about a file, so only the path follows, and the answer is compared with kResultYes.
inline constexpr const char* kReplacePalette = "This file already exists. Replace it?\r";
// Palette files that are read but refused; the file name follows, then what is wrong.
inline constexpr const char* kBadBmpLayout = "The colour table of this bitmap cannot be read:\r";
// This and the three leads after it take two additions, the file's name and then a reason such as
// kBmpTablePastEnd or kRiffNoData, which is a full sentence on its own line.
inline constexpr const char* kBadRiff = "Not a valid RIFF palette:\r";
inline constexpr const char* kBadGimp = "Not a valid GIMP palette:\r";
inline constexpr const char* kBadMap = "Not a valid Fractint map:\r";
// These are the sizes of the known BMP headers, from the 12-byte core header to the 124-byte
// version 5 one. The colour table's place depends on the header's size, so with any other value it
// cannot be found.
inline constexpr const char* kBmpHeaderSize = "Its header size is not 12, 40, 52, 56, 108 or 124 bytes.";
inline constexpr const char* kBmpTooManyColors = "It says it holds more than 256 colours.";
// A full table of 256 four-byte entries needs 1024 bytes, so a short file can announce more
// colours than it contains.
inline constexpr const char* kBmpTablePastEnd = "Its colour table runs past the end of the file.";
inline constexpr const char* kRiffChunkPastEnd = "A chunk runs past the end of the file.";
// In a RIFF palette the data chunk starts with a two-byte version and a two-byte count, then four
// bytes a colour: 256 colours take 4 + 1024 = 1028 bytes.
inline constexpr const char* kRiffBadData = "Its data chunk does not hold the colours it counts.";
inline constexpr const char* kRiffVersion = "Its version is not 0x300.";
inline constexpr const char* kRiffNoData = "It has no data chunk.";
inline constexpr const char* kNoColors = "It holds no colours.";
// The inner quotes are escaped so that the user sees exactly what the first line has to say.
inline constexpr const char* kGimpMagic = "Its first line is not \"GIMP Palette\".";
// Together with kMapTooMany this asks for exactly 256 lines; two texts tell the user in which
// direction the file is wrong.
inline constexpr const char* kMapTooFew = "It has fewer than 256 colour lines.";
inline constexpr const char* kMapTooMany = "It has more than 256 colour lines.";
inline constexpr const char* kTooLarge = "The file is too large.";
// "Line 12: " then one of the reasons below.
inline constexpr const char* kLinePrefix = "Line ";
inline constexpr const char* kLineSeparator = ": ";
inline constexpr const char* kLineTooLong = "the line is too long.";
inline constexpr const char* kValueNotByte = "a colour value is not a whole number from 0 to 255.";
inline constexpr const char* kValueMissing = "a colour needs three values.";
// The reason given when a palette path names a pipe, a device or the like.
inline constexpr const char* kNotRegularFile = "It is not a regular file.";
// Separate from kNotRegularFile, although a folder is no regular file either, because the plainer
// reason helps more.
inline constexpr const char* kIsFolder = "It is a folder.";
inline constexpr const char* kNotWritable = "The existing file may not be written over.";
inline constexpr const char* kNoFileName = "No file name was given.";
inline constexpr const char* kCannotEncode = "The picture could not be encoded.";
inline constexpr const char* kCannotSave = "The picture could not be saved:\r";
// FrameWriter::Failure carries the path and the reason that follow this lead. "The animation ends"
// matches what its workers do: when frame 3 cannot be written, frames 0 to 2 keep their files and
// every later one is cancelled.
inline constexpr const char* kCannotSaveFrame = "The animation frame could not be saved, the animation ends:\r";
// Reasons a frame name is refused: frames are files of the start-up folder.
inline constexpr const char* kOutputNameEmpty = "The output name is empty.";
inline constexpr const char* kOutputNameSeparator = "The output name must not contain a folder separator.";

// Pictures: export, Open Picture and the command line. Reasons name the
// field they are about, so the window and the command line say the same.
inline constexpr const char* kVersion = VELTRIN_VERSION;
inline constexpr const char* kBadSize = "The size must be two whole numbers from 2 to 1000000, written WxH.";
// The comparisons are strict, so a view of no width or no height is refused along with a reversed
// one.
inline constexpr const char* kBadView =
    "The view must be four finite numbers xMin,xMax,yMin,yMax with xMin < xMax and yMin < yMax.";
inline constexpr const char* kBadConstant = "The Julia constant must be two finite numbers cx,cy.";
// The upper bound is 2^31 - 1, the largest signed 32-bit integer.
inline constexpr const char* kBadLimit = "The limit must be a whole number from 1 to 2147483647.";
// 1/4096 is a power of two, so this decimal is exact and reads back as precisely the lower bound;
// a rounded one could fall just outside it.
inline constexpr const char* kBadDensity = "The density must be a number from 0.000244140625 (1/4096) to 4096.";
inline constexpr const char* kBadTransfer = "The transfer must be linear or log.";
inline constexpr const char* kBadDistance = "The distance setting must be 0 or 1.";
// Counted in octaves, so each step doubles the distance covered; see --depth in kCliHelp.
inline constexpr const char* kBadDepth = "The shading depth must be a number from 1 to 64.";
inline constexpr const char* kBadShade = "The shade must be a number from 0 to 1.";
// The number is per side: N stands for N x N samples a pixel, so 8 means 64 samples and about 64
// times the work of 1.
inline constexpr const char* kBadSamples = "The samples must be a whole number from 1 to 8.";
inline constexpr const char* kBadKind = "The kind must be mandelbrot or julia.";
// Has no "distance" because that shading is a setting of its own here, 0 or 1, checked under
// kBadDistance. The command line offers it as a mode and uses kCliBadMode.
inline constexpr const char* kBadMode = "The mode must be bw, banded, folded, 256, true or smooth.";
inline constexpr const char* kNeedPalette = "256 Colors needs a palette of 256 colours.";
// At six digits a colour and 255 commas, a complete palette is 1791 characters long.
inline constexpr const char* kBadPalette = "The palette must be 256 colours written rrggbb, separated by commas.";
inline constexpr const char* kParamsTooLong = "The parameters are longer than any Veltrin writes.";
inline constexpr const char* kParamsNotText = "The parameters are not plain ASCII text.";
// Ends in a colon and a space rather than a carriage return: the offending line follows on the
// same line, as the field's name does in the three texts below.
inline constexpr const char* kParamsBadLine = "A line of the parameters has no '=': ";
inline constexpr const char* kParamsUnknownKey = "The parameters hold an unknown field: ";
inline constexpr const char* kParamsTwice = "The parameters give a field twice: ";
inline constexpr const char* kParamsMissing = "The parameters lack a field: ";
// One of the kLoc reasons follows, as in "The centre re,im: Its exponent lies beyond -1000000 to
// 1000000."
inline constexpr const char* kParamsCentre = "The centre re,im: ";
inline constexpr const char* kParamsRadius = "The radius: ";
inline constexpr const char* kParamsAspect = "The aspect must be a positive finite number.";
inline constexpr const char* kParamsCentrePair =
    "A deep view needs its centre as two numbers re,im and its radius, given together.";
// A full sentence, as are the reasons after it, because it stands on its own line below
// kCannotOpenPicture and the file's name.
inline constexpr const char* kNotPng = "It is not a PNG file.";
inline constexpr const char* kPngTruncated = "The PNG file is cut short.";
inline constexpr const char* kPngDamaged = "The PNG file is damaged.";
inline constexpr const char* kNoParams = "The picture holds no Veltrin parameters.";
inline constexpr const char* kParamsOtherSize = "The parameters do not match the size of the picture.";
inline constexpr const char* kBmpTooLarge = "A BMP file cannot hold a picture this large (4 GiB at most); use PNG.";

// Deep locations: the reasons a centre, a radius, a limit or a .kfr file is
// refused. The window and the command line put the field's name before them.
inline constexpr const char* kLocTooLong = "The text is longer than 1000000 characters.";
// Says "decimal separator" rather than dot, because the window's fields use the locale's separator
// while the command line and files use the dot.
inline constexpr const char* kLocNotNumber =
    "It is not a number: digits with one decimal separator and an optional exponent, as in 1.5e-300.";
// A bound on what can be read, far wider than the depth that can be drawn: 1e-20000 passes here
// and is then too deep under kLocRadiusTooDeep.
inline constexpr const char* kLocExponent = "Its exponent lies beyond -1000000 to 1000000.";
inline constexpr const char* kLocCentreRange = "The centre must lie from -4 to 4.";
inline constexpr const char* kLocRadiusRange = "The radius must be greater than 0 and at most 10.";
// Far below the smallest double, about 5e-324, so such a radius has to travel as decimal text, as
// in DeepText and DottedText, and not through ParseNumber.
inline constexpr const char* kLocRadiusTooDeep = "The radius must be at least 1e-10000, the deepest view Veltrin draws.";
inline constexpr const char* kLocLimitRange = "The limit must be a whole number from 1 to 2147483647.";
inline constexpr const char* kLocZoomNotPositive = "the zoom must be a positive number.";
// The zoom is 2 divided by the radius, so the greatest radius, 10, gives 2 / 10 = 0.2.
inline constexpr const char* kLocZoomTooSmall = "the zoom must be at least 0.2, a radius of 10 at most.";
// The other end of the same rule: 2 / 1e-10000 = 2e10000. A change to the radius limits has to be
// carried into both zoom texts.
inline constexpr const char* kLocZoomTooDeep = "the zoom must be at most 2e10000, the deepest view Veltrin draws.";
inline constexpr const char* kKfrNotText = "The file is not a text file.";
// Kept apart from kKfrNotText because the user can cure this one by saving the file again in
// another encoding.
inline constexpr const char* kKfrUtf16 = "The location file is in UTF-16; Veltrin reads plain text (ASCII or UTF-8).";
// The missing line's name follows, hence the space at the end.
inline constexpr const char* kKfrMissing = "The location file has no line ";
inline constexpr const char* kKfrTwice = "The location file gives a line twice: ";

// Main window: the Location tab. A refused field's message is its name,
// ": " and the reason.
inline constexpr const char* kLblCentreRe = "Centre Re";
inline constexpr const char* kLblCentreIm = "Centre Im";
// Has no colon, unlike kLblCx, because the label doubles as the field's name in a refusal, where
// kFieldSeparator supplies it.
inline constexpr const char* kLblRadius = "Radius";
inline constexpr const char* kLblIterations = "Iterations";
inline constexpr const char* kChkExact = "Exact";
inline constexpr const char* kChkAutoLimit = "Auto";
// Explains why the field can change by itself: the typed number is a lower bound, and the limit
// found for the view replaces it on display.
inline constexpr const char* kAutoLimitTip =
    "Iterations as the view needs, at least the number typed; the field shows the limit used";
// A notice rather than a refusal, as the picture is still drawn. kCliAutoNoneEscaped says the same
// on the command line.
inline constexpr const char* kAutoNoneEscaped =
    "No pixel of the preview escapes at 2147483647 iterations: the view is drawn at that limit.";
inline constexpr const char* kBtnGo = "Go";
inline constexpr const char* kBtnOpenLocation = "Open Location\u2026";
inline constexpr const char* kAccZoomDepth = "Zoom depth";
// A radius of 2 gives "Zoom 1", and each halving of the radius doubles the number.
inline constexpr const char* kZoomDepthPrefix = "Zoom ";  // then 2 / radius, as in "Zoom 1.4e433"
inline constexpr const char* kFieldSeparator = ": ";
inline constexpr const char* kOpenLocationTitle = "Open a location";
inline constexpr const char* kOpenLocationFilter = "Location files (*.kfr)|*.kfr|All Files (*.*)|*.*";
inline constexpr const char* kCannotOpenLocation = "The location could not be opened:\r";
inline constexpr const char* kBtnSaveLocation = "Save Location\u2026";
inline constexpr const char* kBtnCopyLocation = "Copy Location";
inline constexpr const char* kSaveLocationTitle = "Save the location";
// Offers no "All Files" entry, unlike kOpenLocationFilter: opening may meet a file under any name,
// but saving writes this one format.
inline constexpr const char* kSaveLocationFilter = "Location files (*.kfr)|*.kfr";
inline constexpr const char* kCannotSaveLocation = "The location could not be saved:\r";
inline constexpr const char* kLocationJulia =
    "A location file holds a view of the Mandelbrot set; a Julia set's view cannot be saved as one.";
// A location has a single radius, which cannot describe different scales across and down.
inline constexpr const char* kLocationStretched =
    "A location file holds square pixels; the pixels of this view are stretched.";
inline constexpr const char* kLocationDrawFirst = "Draw a view first: its location is what is saved.";
// The radius 1e-10000 is itself still allowed, so this tells of reaching the limit, while
// kLocRadiusTooDeep refuses going past it.
inline constexpr const char* kDeepestView = "This view is as deep as Veltrin draws: a radius of 1e-10000.";

// Main window: the picture menu and its dialogs
inline constexpr const char* kMenuPicture = "P&icture";
inline constexpr const char* kExportPicture = "&Export Picture\u2026";
inline constexpr const char* kOpenPicture = "&Open Picture\u2026";
inline constexpr const char* kExportTitle = "Export Picture";
inline constexpr const char* kExportPreset = "Size:";
inline constexpr const char* kExportPresetFree = "Free size";
// A preset's size, "%1 × %2" (width, height), and a multiple of the window's
// picture, "×%1 (%2)" (the multiple, then that size).
inline constexpr const char* kExportPresetSize = "%1 \u00d7 %2";
// The size is written first with kExportPresetSize and then put in for %2: four times a 256 × 256
// picture reads "×4 (1024 × 1024)".
inline constexpr const char* kExportPresetMultiple = "\u00d7%1 (%2)";
inline constexpr const char* kExportWidth = "Width:";
inline constexpr const char* kExportHeight = "Height:";
inline constexpr const char* kExportKeepAspect = "Keep aspect ratio";
inline constexpr const char* kExportFormat = "Format:";
// PNG comes first, in agreement with the extension of kExportDefaultName. Each format has its own
// filter, kExportPngFilter or kExportBmpFilter.
inline constexpr const char* kExportFormats[] = {"PNG", "BMP"};
inline constexpr const char* kExportFile = "File:";
inline constexpr const char* kExportBrowse = "Browse\u2026";
inline constexpr const char* kExportGo = "Export";
inline constexpr const char* kExportCancel = "Cancel";
inline constexpr const char* kExportClose = "Close";
inline constexpr const char* kExportDefaultName = "Veltrin.png";
inline constexpr const char* kExportPngFilter = "PNG picture (*.png)|*.png";
inline constexpr const char* kExportBmpFilter = "Windows Bitmap (*.bmp, *.dib)|*.bmp;*.dib";
inline constexpr const char* kExportRows = "rows";
inline constexpr const char* kExportComplete = "Export complete.\rElapsed time: ";
// Promises that nothing is left behind, as kExportFailed does, so an unfinished file has to be
// gone before either is shown.
inline constexpr const char* kExportCancelled = "Export cancelled; no file was written.";
inline constexpr const char* kExportFailed = "Export failed; no file was written.";
inline constexpr const char* kReplaceExport = "This file already exists. Replace it?\r";
// When the view is extremely narrow, neighbouring pixels round to the same double and can no
// longer be told apart.
inline constexpr const char* kExportViewCollapsed =
    "The render window's view is narrower than numbers can tell apart: zoom out or go back before exporting.";
inline constexpr const char* kCannotExport = "The picture could not be exported:\r";
inline constexpr const char* kDrawFirst = "Draw a picture first: the export renders the view of the render window.";
// Lists the same three extensions as kCliFileType; a new format has to be added to both.
inline constexpr const char* kExportFileOther = "The file name must end in .png, .bmp or .dib.";
inline constexpr const char* kOpenPictureTitle = "Open a Veltrin picture";
inline constexpr const char* kOpenPictureFilter = "PNG pictures (*.png)|*.png|All Files (*.*)|*.*";
inline constexpr const char* kCannotOpenPicture = "The picture could not be opened:\r";
inline constexpr const char* kAccExportProgress = "Export progress";

// Main window: the Zoom Video dialog
inline constexpr const char* kZoomVideo = "Zoom &Video\u2026";
inline constexpr const char* kVideoTitle = "Zoom Video";
inline constexpr const char* kVideoStartRadius = "Start radius:";
inline constexpr const char* kVideoSize = "Size:";
inline constexpr const char* kVideoSizeTyped = "Typed size";
inline constexpr const char* kVideoWidth = "Width:";
inline constexpr const char* kVideoHeight = "Height:";
inline constexpr const char* kVideoFps = "Frames per second:";
inline constexpr const char* kVideoSpeed = "Speed (octaves per second):";
inline constexpr const char* kVideoSamples = "Samples:";
inline constexpr const char* kVideoFormat = "Format:";
// Entry n here belongs to entry n of kVideoFilters: 0 is MP4, 1 Matroska, 2 WebM and 3 the folder.
// Reordering one list alone would offer the wrong files for a format.
inline constexpr const char* kVideoFormats[] = {"MP4 video (H.264)", "Matroska video (lossless)", "WebM video",
                                                "Folder of PNG frames"};
// The folder entry matches everything, yet it keeps the "description|patterns" form so that it
// splits like the others.
inline constexpr const char* kVideoFilters[] = {"MP4 video (*.mp4)|*.mp4", "Matroska video (*.mkv)|*.mkv",
                                                "WebM video (*.webm)|*.webm", "Folder|*"};
inline constexpr const char* kVideoFile = "File:";
inline constexpr const char* kVideoDefaultName = "Veltrin.mp4";
// Takes the length, the frames, the strips and the folder's size in that order, as in "1 min 44 s
// long at 6240 frames, 112 strips", the first two being 104 seconds at 60 frames a second.
inline constexpr const char* kVideoSummary = "%1 long at %2 frames, %3 strips, a work folder of up to %4";
// The reason follows in lower case, which suits the wording of DiveTexts.h: "Not a dive yet: the
// limit must be at least 1".
inline constexpr const char* kVideoSummaryBad = "Not a dive yet: %1";
inline constexpr const char* kVideoGo = "Start";
inline constexpr const char* kVideoPreview = "Last frame made";
inline constexpr const char* kAccVideoProgress = "Zoom video progress";
inline constexpr const char* kVideoStageReference = "Computing the reference";
inline constexpr const char* kVideoStageStrips = "Rendering strips: %1 of %2";
inline constexpr const char* kVideoStageFrames = "Making frames: %1 of %2";
inline constexpr const char* kVideoStageEncoding = "Encoding";
// Brings its own comma and space, so it is appended directly to a stage: "Making frames: 40 of
// 6221, 2 min 5 s left".
inline constexpr const char* kVideoLeft = ", %1 left";
// Unlike a cancelled export, a cancelled video leaves its work folder, and the same settings are
// needed to pick that work up again.
inline constexpr const char* kVideoCancelled = "Cancelled; the work is kept: Start with the same settings resumes.";
inline constexpr const char* kVideoFailed = "The video was not made; the work is kept.";
inline constexpr const char* kVideoComplete = "Zoom video written:\r";
inline constexpr const char* kCannotMakeVideo = "The zoom video could not be made:\r";
// The dive's --mode in kDiveHelp has no 256 either.
inline constexpr const char* kVideoNo256 =
    "A zoom video is coloured in the other modes: choose a mode other than 256 Colors.";
inline constexpr const char* kVideoBadStart = "The start radius is not a number.";
// Yes discards another dive's finished work, so the folder's path follows for the user to check
// first.
inline constexpr const char* kVideoOtherDive =
    "This work folder holds the work of another dive. Remove it and start this one over?\r";
inline constexpr const char* kVideoNotFolder = "It is a file, not a folder for the frames.";
inline constexpr const char* kVideoFolderNotEmpty = "This folder is not empty. Write the frames into it anyway?\r";

// Command line. Errors are one line: the program, the argument, the reason.
inline constexpr const char* kCliName = "veltrin";
// Without a capital or a full stop, since the program's name and the argument come first on the
// same line.
inline constexpr const char* kCliNeedsValue = "needs a value";
inline constexpr const char* kCliUnknown = "is not an option of veltrin (see veltrin --help)";
inline constexpr const char* kCliNeedsExport =
    "--export FILE (or --save-location FILE.kfr) is required with these options (see veltrin --help)";
inline constexpr const char* kCliFileType = "the file name must end in .png, .bmp or .dib";
inline constexpr const char* kCliFramesNeedStep = "--frames needs --step";
inline constexpr const char* kCliStepNeedsFrames = "--step needs --frames";
inline constexpr const char* kCliFramesJulia = "an animation is of the Julia set (use --kind julia)";
inline constexpr const char* kCliBadFrames = "must be a whole number from 1 to 9999999";
// The command line reads the dot in every locale, unlike the windows' fields, so one command means
// the same on any machine.
inline constexpr const char* kCliBadStep = "must be a finite number written with a dot";
inline constexpr const char* kCliBadThreads = "must be a whole number from 1 to 1024";
inline constexpr const char* kCliGiven = "given twice";
// Takes the argument's place in the error line when the fault lies in a combination and no single
// option can be named.
inline constexpr const char* kCliTogether = "the options together";
inline constexpr const char* kCliCannotWrite = "cannot write";
inline constexpr const char* kCliCannotRead = "cannot read";
inline constexpr const char* kCliInterrupted = "interrupted; no file was left";
// An animation keeps its finished frames, so kCliInterrupted, which says no file was left, would
// be untrue for it.
inline constexpr const char* kCliInterruptedFramesKept =
    "interrupted; the frames written before it are kept, and no partial file was left";
inline constexpr const char* kCliCannotDraw = "cannot draw";
inline constexpr const char* kCliBadCenter = "must be two numbers re,im written with a dot";
inline constexpr const char* kCliCenterNeedsRadius = "--center needs --radius";
inline constexpr const char* kCliRadiusNeedsCenter = "--radius needs --center";
inline constexpr const char* kCliViewOrCenter = "a view is given by --view or by --center and --radius, not both";
inline constexpr const char* kCliBadApprox = "must be exact or fast";
inline constexpr const char* kCliPaletteMode = "a palette is for --mode 256 only";
inline constexpr const char* kCliDensityMode = "a density is for --mode smooth only";
inline constexpr const char* kCliBadMode = "The mode must be bw, banded, folded, 256, true, smooth or distance.";
inline constexpr const char* kExportSamples = "Samples:";
inline constexpr const char* kExportSamplesBy = " \u00d7 ";
inline constexpr const char* kCliTransferMode = "a transfer is for --mode smooth or distance only";
inline constexpr const char* kCliShadingMode = "a depth or shade is for --mode distance only";
// The start-up view reaches 1.5 either side of -cx and -cy. For a constant like 1e300, adding or
// subtracting 1.5 changes nothing in a double, and the view would have no width.
inline constexpr const char* kCliConstantNoView =
    "the Julia set's start-up view around this constant cannot be computed; give a smaller constant or --view";
// Widening can overflow: a view 1e308 high on a picture 1000 x 10 has pixels 1e307 high, and 1000
// of those across make 1e310, beyond the largest double.
inline constexpr const char* kCliViewNotWidened =
    "widened to square pixels this view leaves the range of numbers; give a less narrow view, or --stretch";
inline constexpr const char* kCliNoDisplay =
    "no display to open the windows on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
    "to render with no display, use --export FILE (see veltrin --help)";
// A display or platform that was given but could not start; {where} is one
// of the two below, with the display's or the platform's name.
inline constexpr const char* kCliDisplayFailed =
    "could not open the windows on {where}; to render with no display, use --export FILE (see veltrin --help)";
// Fill in {name}, then put the result in for {where}: with the display :0, kCliDisplayFailed
// begins "could not open the windows on the display :0".
inline constexpr const char* kCliWhereDisplay = "the display {name}";
inline constexpr const char* kCliWherePlatform = "the platform {name}";
inline constexpr const char* kCliAutoNoneEscaped =
    "--limit auto: no pixel of the preview escapes at 2147483647 iterations; the picture is drawn at that limit";
// {c} and {limit} stand for the start-up picture's constant and limit.
inline constexpr const char* kCliHelp =
    "Usage: veltrin                 the explorer's windows\n"
    "       veltrin --export FILE [options]\n"
    "       veltrin --save-location FILE.kfr [options]\n"
    "Renders a picture, or a Julia animation, to a PNG or BMP file (by its\n"
    "extension) with no display. Numbers are written with a dot.\n"
    "\n"
    "Options:\n"
    "  --export FILE          the picture to write (.png, .bmp or .dib)\n"
    "  --size WxH             its size in pixels, 2 to 1000000 a side (256x256)\n"
    "  --kind mandelbrot|julia  the fractal (mandelbrot)\n"
    "  --view xMin,xMax,yMin,yMax  the part of the plane shown (the kind's\n"
    "                         start-up view), widened along one axis around\n"
    "                         its centre so that the pixels are square; for the\n"
    "                         Julia set it is in the plane shifted by c: its\n"
    "                         start-up view is the square of side 3 centred on\n"
    "                         (-cx,-cy): with --c 0.285,0.01 it is\n"
    "                         --view -1.785,1.215,-1.51,1.49\n"
    "  --stretch              the view exactly as given, stretched over the size\n"
    "  --c cx,cy              the Julia constant ({c})\n"
    "  --center RE,IM         a deep view's centre, any number of digits\n"
    "  --radius R             and its radius, half the picture's height, any\n"
    "                         exponent (1e-433); the pixels are square\n"
    "  --location FILE.kfr    the centre, radius and limit of a location file\n"
    "                         (the Mandelbrot set); the options given with it\n"
    "                         override it\n"
    "  --save-location FILE.kfr  the view as a location file too (or alone,\n"
    "                         without --export); the Mandelbrot set, square pixels\n"
    "  --approx exact|fast    deep views: every iteration one by one, or with\n"
    "                         bilinear steps that give the same counts (fast)\n"
    "  --limit N              the iteration limit, 1 to 2147483647 ({limit})\n"
    "  --limit auto[:N]       the limit the view needs, found from previews\n"
    "                         (at least N, 1000 by default; see the user guide)\n"
    "  --mode bw|banded|folded|256|true|smooth|distance  the colouring (true);\n"
    "                         distance shades Smooth Colors by the distance\n"
    "                         estimate, which draws the boundary as fine lines\n"
    "  --palette FILE         the palette of 256 Colors (and that mode when no\n"
    "                         --mode is given): an 8-bit BMP, a JASC or RIFF\n"
    "                         palette, a GIMP palette or a Fractint map\n"
    "  --density D|auto       Smooth Colors' density, the ramp entries one\n"
    "                         count spans, 0.000244140625 (1/4096) to 4096 (16;\n"
    "                         and that mode when no --mode is given); auto: one\n"
    "                         over the median step between neighbouring pixels\n"
    "  --transfer linear|log  Smooth Colors by the count or its logarithm\n"
    "                         (linear); log shows deep views of huge counts\n"
    "  --depth D|auto         distance mode: the octaves below a pixel that fade\n"
    "                         to black, 1 to 64 (auto)\n"
    "  --shade K              distance mode: the share of the colour ramp in the\n"
    "                         shade, 0 (white) to 1 (0.5)\n"
    "  --samples N            N x N samples a pixel, averaged, 1 to 8 (1)\n"
    "  --from PICTURE.png     every parameter from a picture Veltrin wrote, drawn\n"
    "                         at the picture's own size with its pixel shape;\n"
    "                         the options given with it override it\n"
    "  --frames N --step S    a Julia animation of N frames, the constant moving\n"
    "                         by S on both axes from frame to frame, written to\n"
    "                         numbered files (Julia.png: Julia01.png, ...)\n"
    "  --threads N            threads to use, at most one per core (every core)\n"
    "  --quiet                no progress bar\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 bad arguments or a\n"
    "picture that cannot be read, 3 a view that cannot be drawn (not enough\n"
    "memory), 128 + N ended by signal N (130 Ctrl+C, 129 the terminal closed),\n"
    "leaving no partial file in every case.\n";

// Message box styles and results
// The values are the classic message-box codes, so logs and tests read alike.
enum class MessageStyle { Ok = 0, YesNo = 4, Critical = 16, Information = 64 };
// MessageService::Show returns this for every style that has just an OK button.
inline constexpr int kResultOk = 1;
// Compare the answer with this value and not with zero: kResultNo is 7, so a plain truth test
// would take No for Yes.
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

}  // namespace veltrin::texts
