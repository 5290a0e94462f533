/*
 * Tests two window-free helpers: the title strip's hit test, which maps a point to a button area
 * and says whether a press there starts a drag, and the volume bar painter, which returns a 100 by
 * 3 image lit from the left up to the volume. The cases pin every edge. The buttons end on columns
 * 299, 339 and 379 and span rows 5 to 26, and a volume outside 0 to 100 paints the same as its
 * nearest bound.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "hit_areas.h"
#include "volume_bar.h"

namespace korvale {
namespace {

TEST(TitleStrip, PointsFallInTheirAreasWithBoundsIncluded) {
    struct Case {
        int x, y;
        TitleArea button;
        bool drags;
    };
    // x=300 sits between Menu and Hide, so it hits no button yet still drags. Hide and Close never
    // drag. Beyond column 379 the strip drags again, and row 28 does not drag.
    const Case cases[] = {
        {280, 10, TitleArea::Menu, true},   {260, 5, TitleArea::Menu, true},
        {299, 26, TitleArea::Menu, true},   {300, 10, TitleArea::None, true},
        {301, 10, TitleArea::Hide, false},  {320, 10, TitleArea::Hide, false},
        {339, 26, TitleArea::Hide, false},  {340, 5, TitleArea::Close, false},
        {360, 26, TitleArea::Close, false}, {379, 26, TitleArea::Close, false},
        {360, 27, TitleArea::None, false},  {360, 4, TitleArea::None, false},
        {380, 10, TitleArea::None, true},   {389, 26, TitleArea::None, true},
        {100, 15, TitleArea::None, true},   {0, 5, TitleArea::None, true},
        {100, 28, TitleArea::None, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TitleButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
        EXPECT_EQ(StartsDrag(c.x, c.y), c.drags) << c.x << "," << c.y;
    }
}

TEST(VolumeBar, PaintsEachRowLitUpToTheVolumeAndDarkBeyond) {
    const QColor lit[] = {{255, 170, 0}, {254, 150, 0}, {253, 121, 0}};
    const QColor dark[] = {{45, 46, 48}, {57, 58, 61}, {69, 71, 75}};
    // Volume v lights columns 0 to v-1. For 60, column 59 is lit and column 60 is dark; 0 and 100
    // leave no dark or no lit column to check at the edge.
    for (int volume : {0, 1, 60, 99, 100}) {
        const QImage bar = PaintVolumeBar(volume);
        ASSERT_EQ(bar.size(), QSize(100, 3));
        for (int row = 0; row < 3; ++row) {
            if (volume > 0) {
                EXPECT_EQ(bar.pixelColor(volume - 1, row), lit[row]) << volume;
            }
            if (volume < 100) {
                EXPECT_EQ(bar.pixelColor(volume, row), dark[row]) << volume;
            }
            EXPECT_EQ(bar.pixelColor(0, row), volume > 0 ? lit[row] : dark[row]);
            EXPECT_EQ(bar.pixelColor(99, row), volume == 100 ? lit[row] : dark[row]);
        }
    }
}

TEST(VolumeBar, ClampsVolumesOutsideTheScale) {
    EXPECT_EQ(PaintVolumeBar(-20), PaintVolumeBar(0));
    EXPECT_EQ(PaintVolumeBar(250), PaintVolumeBar(100));
}

}  // namespace
}  // namespace korvale
