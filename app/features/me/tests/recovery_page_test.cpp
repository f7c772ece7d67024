// The recovery page's code field: shown in clear, masked and shown again by its toggle.
#include <QQuickItem>
#include <QQuickView>

#include "features/shell/tests/real_window_fixture.h"

namespace voma::tests {
namespace {

using RecoveryPageTest = RealWindowFixture<>;

TEST_F(RecoveryPageTest, TheCodeFieldCanBeMaskedAndShownAgain) {
  VomaScope::Preview preview;
  // The preview must be in place before showApp builds the window, as it is the state the page is
  // opened from.
  preview.hasBook = true;
  preview.appKeyLost = true;
  VomaScope::preview(preview);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view, 420));
  settle(400);
  QQuickItem* field = findVisibleIn(view.contentItem(), QStringLiteral("recoveryCode"));
  QQuickItem* toggle = findVisibleIn(view.contentItem(), QStringLiteral("recoveryCodeMask"));
  ASSERT_TRUE(field && toggle);
  // This writes the property directly, so no key events or focus are needed. text holds the real
  // value, while displayText is what the field draws after its echo mode is applied.
  field->setProperty("text", QStringLiteral("ABCD-EFGH"));
  EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("ABCD-EFGH")) << "shown in clear at first";

  clickMiddle(view, toggle, 200);
  // Only a difference is required, so the test does not depend on which mask character the
  // platform draws.
  EXPECT_NE(field->property("displayText").toString(), QStringLiteral("ABCD-EFGH"));
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("ABCD-EFGH")) << "masking keeps what was typed";

  clickMiddle(view, toggle, 200);
  EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("ABCD-EFGH"));
}

}  // namespace
}  // namespace voma::tests
