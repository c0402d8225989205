#pragma once
// Where the 320x200 picture (or the 640x200 text console) goes on the
// output in each scale mode: the arithmetic alone, in plain integers, so the
// desktop backend's window and the browser's page place the picture with
// the same functions. Both images are shown as a PC display shows them, 4:3
// whatever their pixel counts.

namespace volmark {

// How the 320x200 picture (and the text console) is scaled to the screen.
// The numbers are the page's too (web/volmark-page.js passes them).
enum class ScaleMode {
    // A whole-number nearest-neighbour enlargement to at least the target
    // size, then one smooth scale to the 4:3 rectangle: every game pixel has
    // the same size on screen, with only a soft edge between neighbours.
    even = 0,
    // Nearest neighbour straight to the 4:3 rectangle: crisp, but game rows
    // and columns differ by one screen pixel where the sizes do not divide.
    sharp = 1,
    // The largest whole multiple that fits with the 4:3 shape kept, black
    // around: crisp and even, at the price of a smaller picture.
    integer = 2,
};

// A rectangle of output pixels: its top left corner and its size.
struct PageRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

struct PageSize {
    int width = 0, height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// The largest 4:3 rectangle that fits in the output, centred.
PageRect fourByThreeRect(int outputWidth, int outputHeight);

// The integer mode's rectangle for a sourceWidth x sourceHeight image shown
// at 4:3: each source pixel is a whole number of screen pixels wide (as many
// as fit) and the whole number nearest to the 4:3 shape tall (1.2 times the
// width for the picture, 2.4 times for the console); a smaller width is
// taken while that height does not fit. Centred; where not even one screen
// pixel per source pixel fits, the 4:3 rectangle.
PageRect integerRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight);

// The rectangle the image fills in the given mode.
PageRect targetRect(ScaleMode mode, int outputWidth, int outputHeight, int sourceWidth,
                    int sourceHeight);

// The even mode's whole-number enlargement of one axis: the smallest factor
// that takes sourceSize to targetSize or more, and 1 at the least.
int wholeEnlargement(int sourceSize, int targetSize);

// The size of a window, where the picture is not full screen.
constexpr int defaultWindowWidth = 960;
constexpr int defaultWindowHeight = 720;

// The size a window opens at on a desktop whose usable area (less panels
// and the window's frame) is usableWidth x usableHeight: in the integer
// mode exactly the largest integer picture that fits (integerRect for the
// 320x200 picture), so no black surrounds it; in the others the default,
// where the picture fills the window.
PageSize windowSizeFor(ScaleMode mode, int usableWidth, int usableHeight);

}  // namespace volmark
