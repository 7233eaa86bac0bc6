/*
 * Draws lines, rectangles and paths through a DrawContext onto small white images and checks the
 * resulting pixels. The XOR tests use a white pen on white, so a pixel hit once turns black and
 * one hit twice turns white again, which exposes corners or ends drawn double. Each test draws
 * inside a block, so the context is gone before the pixels are read.
 */
#include <gtest/gtest.h>

#include "platform/draw_context.h"
#include "platform/image.h"
#include "qt_app.h"

using namespace platform;

namespace xor_span {

constexpr Color kWhite = Rgb(255, 255, 255), kBlack = Rgb(0, 0, 0);

// Covers x from "from" up to but not including "to"; any colour other than exact black shows as a
// dot.
std::string Row(const Image& image, int y, int from, int to) {
    std::string out;
    for (int x = from; x < to; ++x) out += image.Pixel(x, y) == kBlack ? '#' : '.';
    return out;
}


TEST(XorSpans, LinesLeaveOutTheirLastPixelAndTwiceRestore) {
    TestApp();
    Image image(40, 20, kWhite);
    Image before = image;
    {
        DrawContext dc(image);
        dc.SetRasterOp(RasterOp::Xor);
        dc.SetPen(Pen::Solid(kWhite));  // white XOR white is black
        dc.MoveTo(Point{2, 3});
        dc.LineTo(Point{12, 3});
        dc.MoveTo(Point{12, 6});
        dc.LineTo(Point{2, 6});  // right to left: the start pixel is drawn, the end left out
        dc.MoveTo(Point{0, 10});
        dc.LineTo(Point{10, 15});
    }
    EXPECT_EQ(Row(image, 3, 0, 14), "..##########..");
    EXPECT_EQ(Row(image, 6, 0, 14), "...##########.");
    int diagonal = 0;
    for (int y = 10; y <= 15; ++y) {
        std::string row = Row(image, y, 0, 12);
        diagonal += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    }
    // The line runs 10 across and 5 down, so it takes one pixel for each x from 0 to 9.
    EXPECT_EQ(diagonal, 10);
    EXPECT_EQ(image.Pixel(10, 15), kWhite);
    {
        // The second pass must hit exactly the same pixels; one missed or added would stay black.
        DrawContext dc(image);
        dc.SetRasterOp(RasterOp::Xor);
        dc.SetPen(Pen::Solid(kWhite));
        dc.MoveTo(Point{2, 3});
        dc.LineTo(Point{12, 3});
        dc.MoveTo(Point{12, 6});
        dc.LineTo(Point{2, 6});
        dc.MoveTo(Point{0, 10});
        dc.LineTo(Point{10, 15});
    }
    EXPECT_TRUE(image == before);
}

TEST(XorSpans, OutlinesFlipEachPixelOnceWithinTheClipAndTheMapping) {
    TestApp();
    Image image(30, 20, kWhite);
    {
        DrawContext dc(image);
        dc.SetRasterOp(RasterOp::Xor);
        dc.SetPen(Pen::Solid(kWhite));
        dc.SetBrush(Brush::Null());
        dc.SetViewportOrg(Point{2, 1});
        dc.Rectangle(Rect{3, 3, 13, 9});  // device 5..14 x 4..9
        dc.ResetClip();
        // The clip follows the moved origin, so 0..8 becomes device x 2..9. The line below starts
        // at device (2, 15) and would run on towards x 22, but only those 8 pixels flip.
        dc.ClipToRect(Rect{0, 0, 8, 40});  // device x below 10
        dc.MoveTo(Point{0, 14});
        dc.LineTo(Point{20, 14});
    }
    EXPECT_EQ(Row(image, 4, 4, 16), ".##########.");
    EXPECT_EQ(Row(image, 6, 4, 16), ".#........#.");
    EXPECT_EQ(Row(image, 9, 4, 16), ".##########.");
    EXPECT_EQ(Row(image, 10, 4, 16), "............");
    EXPECT_EQ(Row(image, 15, 0, 14), "..########....");
}

TEST(Paths, StrokedAndFilledFigures) {
    TestApp();
    Image image(60, 40, kWhite);
    {
        DrawContext dc(image);
        dc.SetPen(Pen::Solid(kBlack));
        dc.SetBrush(Brush::Solid(Rgb(255, 0, 0)));
        Path triangle;
        triangle.MoveTo(Point{5, 35});
        triangle.LineTo(Point{25, 5});
        triangle.LineTo(Point{45, 35});
        triangle.Close();
        dc.StrokeAndFillPath(triangle);
        Path curve;
        curve.MoveTo(Point{0, 38});
        curve.BezierTo(Point{20, 20}, Point{40, 20}, Point{59, 38});
        dc.StrokePath(curve);
    }
    EXPECT_EQ(image.Pixel(25, 25), Rgb(255, 0, 0));  // inside: filled
    EXPECT_EQ(image.Pixel(5, 35), kBlack);           // the outline
    EXPECT_EQ(image.Pixel(55, 5), kWhite);           // outside
    int curveInk = 0;
    // Column 52 lies right of the triangle, whose corner is at x 45, so black here comes from the
    // curve.
    for (int y = 20; y < 40; ++y) curveInk += image.Pixel(52, y) == kBlack;
    EXPECT_GE(curveInk, 1);
}

}  // namespace xor_span
