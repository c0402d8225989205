/*
 * Puts a fixed two-line heading on the caller's page through the text renderer.
 */
#include "display/title_header.hpp"

#include "display/text.hpp"

namespace volmark {

void drawTitleHeader(Page& page) {
    drawBigText(page, 19, 6, titleText, 100, 5, 5);
    drawText(page, 19, 50, titleVersionLine, 247);
}

}  // namespace volmark
