// Pan-and-zoom state: the offset and scale read together, the limits a clamped zoom keeps to,
// and the extent that bounds panning.
#include <gtest/gtest.h>

#include "qz/render/session/PanZoomHandler.h"

TEST(PanZoomHandlerTest, LimitsOffsetAndScaleAndExtent) {
    qz::PanZoomHandler handler(nullptr);
    handler.setOffsetAndScale(12, 34, 2);
    const auto both = handler.getOffsetAndScale();
    EXPECT_DOUBLE_EQ(both.x, 12);
    EXPECT_DOUBLE_EQ(both.y, 34);
    EXPECT_DOUBLE_EQ(both.scale, 2);

    handler.setMaximumScale(5.0);
    handler.zoomTo(9.0, true, false);
    EXPECT_DOUBLE_EQ(handler.getScale(), 5.0);
    handler.setMinimumScale(0.5);
    handler.zoomTo(0.1, true, false);
    EXPECT_DOUBLE_EQ(handler.getScale(), 0.5);
    handler.zoomTo(0.1, false, false);  // unclamped when not asked
    EXPECT_DOUBLE_EQ(handler.getScale(), 0.1);

    EXPECT_EQ(handler.getExtent(), (std::pair<double, double>{0, 0}));
    handler.setExtent(600, 800);
    EXPECT_EQ(handler.getExtent(), (std::pair<double, double>{600, 800}));
}
