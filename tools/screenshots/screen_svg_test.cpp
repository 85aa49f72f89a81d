/*
 * Checks the SVG by drawing on a real console over a scripted device, rendering its screen and
 * picking the rectangles and texts out of the result with regular expressions. Most expectations
 * compare whole elements, so a change to attribute order, spacing or run splitting shows up here.
 * Pixel values follow from the 10 by 20 cell size.
 */
#include "screen_svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "scripted_device.h"

namespace {

// Returns the matches in document order, which lets the tests compare lists and so also catch
// extra or reordered elements.
std::vector<std::string> elements(const std::string& svg, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back(it->str());
    }
    return found;
}

std::vector<std::string> rects(const std::string& svg) {
    return elements(svg, "<rect [^>]*/>");
}
std::vector<std::string> texts(const std::string& svg) {
    // Allows one optional animate element after the glyphs, so steady and blinking texts are both
    // found. The glyphs can be matched as "no <" because a drawn < is escaped.
    return elements(svg, "<text [^>]*>[^<]*(<animate [^>]*/>)?</text>");
}

// The console is built from the device, so dev must stay declared before con.
struct Fixture {
    ScriptedDevice dev;
    Console con{dev, dev.random};
    Fixture() { con.init_console(); }
};

TEST(ScreenSvg, TerminalColoursAreGreyOnBlack) {
    Fixture f;
    f.con.write_text("Closing...");
    const std::string svg = screen_svg::picture(f.con.screen(), "t");

    // The full-size black rectangle is the only one, since cells in the terminal's own colours add
    // none.
    EXPECT_EQ(rects(svg),
              std::vector<std::string>{"<rect width=\"800\" height=\"500\" fill=\"#000000\"/>"});
    EXPECT_EQ(texts(svg),
              std::vector<std::string>{"<text x=\"0 10 20 30 40 50 60 70 80 90\" y=\"15\" "
                                       "fill=\"#AAAAAA\">Closing...</text>"});
}

TEST(ScreenSvg, OneRectanglePerBackgroundRunAndOneTextPerInk) {
    Fixture f;
    // The window covers cells 11 to 20 of row 3, and clearing it turns them red. The writes then
    // fill 11 to 15, 16, and 17 to 18, the last two cells in blue. Cells 19 and 20 stay red, which
    // gives the third run at x 180.
    f.con.set_window(11, 3, 20, 3);
    f.con.set_background(4);
    f.con.set_text_colour(14);
    f.con.clear_window();
    f.con.write_text("ab  c");  // blanks between cells of one colour stay in its run
    f.con.set_text_colour(12);
    f.con.write_text("d");
    f.con.set_background(1);
    f.con.write_text(" e");  // the same ink over another background joins the run
    const std::string svg = screen_svg::picture(f.con.screen(), "t");

    const std::vector<std::string> want_rects = {
        "<rect width=\"800\" height=\"500\" fill=\"#000000\"/>",
        "<rect x=\"100\" y=\"40\" width=\"60\" height=\"20\" fill=\"#AA0000\"/>",
        "<rect x=\"160\" y=\"40\" width=\"20\" height=\"20\" fill=\"#0000AA\"/>",
        "<rect x=\"180\" y=\"40\" width=\"20\" height=\"20\" fill=\"#AA0000\"/>",
    };
    EXPECT_EQ(rects(svg), want_rects);
    // The blank at x 160 lies between d and e of the same ink, so it stays in their run although
    // the background changes there.
    const std::vector<std::string> want_texts = {
        "<text x=\"100 110 120 130 140\" y=\"55\" fill=\"#FFFF55\">ab  c</text>",
        "<text x=\"150 160 170\" y=\"55\" fill=\"#FF5555\">d e</text>",
    };
    EXPECT_EQ(texts(svg), want_texts);
}

TEST(ScreenSvg, GlyphsAreCodePage437EscapedForXml) {
    Fixture f;
    // The bottom row has its baseline at 24 * 20 + 15 = 495.
    f.con.move_cursor(1, 25);
    f.con.write_text("\x19\x18<&>\"\xdb");
    const std::string svg = screen_svg::picture(f.con.screen(), "a <b> & \"c\"");

    EXPECT_NE(svg.find("<title>a &lt;b&gt; &amp; &quot;c&quot;</title>"), std::string::npos);
    // An assertion that stops the test, because the lines below index the first element.
    ASSERT_EQ(texts(svg).size(), 1u);
    EXPECT_NE(texts(svg)[0].find("y=\"495\""), std::string::npos);
    EXPECT_NE(texts(svg)[0].find(">\u2193\u2191&lt;&amp;&gt;&quot;\u2588</text>"),
              std::string::npos);
}

TEST(ScreenSvg, BlinkingTextBlinksInItsOwnColour) {
    Fixture f;
    f.con.set_text_colour(25);
    f.con.write_text("S U D");
    f.con.set_text_colour(9);
    f.con.write_text(" I");
    const std::string svg = screen_svg::picture(f.con.screen(), "t");

    const std::vector<std::string> found = texts(svg);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].find("fill=\"#5555FF\">S U D<animate "), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("fill=\"#5555FF\">I</text>"), std::string::npos) << found[1];
}

TEST(ScreenSvg, PaletteIsVga) {
    const std::vector<std::string> want = {
        "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
        "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
    };
    for (unsigned c = 0; c < 16; ++c)
        EXPECT_EQ(screen_svg::vga_colour(c), want[c]) << c;
}

}  // namespace
