// The app bar's leading control and title spacing, the row inset that lines up
// bare controls, and the currency mark, as pages meet them.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFont>

#include "widgets/app_bar_rules.h"
#include "widgets/check_cycle.h"
#include "widgets/currency_mark.h"
#include "tests/event_pump.h"

namespace voma {
namespace {

TEST(AppBarRules, LeadingControlAndTitleSpacing) {
  struct Case {
    bool given, imply, canDismiss, inPanel;
    const char* leading;
    double spacing;
  };
  // The flags are tried in order. A given control wins over everything; without imply there is
  // none; a page that can be dismissed gets back, even in a panel; only then does a panel give
  // close. Spacing depends just on whether there is a control: -8 with one, 12 without.
  const Case cases[] = {
      {true, true, true, true, "given", -8},    {true, false, false, false, "given", -8},
      {false, true, false, true, "close", -8},  {false, true, true, true, "back", -8},
      {false, true, true, false, "back", -8},   {false, true, false, false, "none", 12},
      {false, false, true, true, "none", 12},   {false, false, false, true, "none", 12},
  };
  for (const Case& c : cases) {
    const QString leading = appBarLeading(c.given, c.imply, c.canDismiss, c.inPanel);
    EXPECT_EQ(leading, c.leading) << c.given << c.imply << c.canDismiss << c.inPanel;
    EXPECT_EQ(appBarTitleSpacing(leading), c.spacing) << c.leading;
  }
}

TEST(CheckCycle, APlainBoxFlipsAndATristateOneGoesThroughMixed) {
  using Value = std::optional<bool>;
  struct Case {
    Value value;
    bool tristate;
    Value next;
  };
  // An empty value stands for the mixed state. With tristate the cycle runs clear, ticked, mixed,
  // clear; a plain box that starts out mixed goes to clear and from then on only flips.
  const Case cases[] = {
      {false, false, true}, {true, false, false}, {std::nullopt, false, false},
      {false, true, true},  {true, true, std::nullopt}, {std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextCheckValue(c.value, c.tristate), c.next)
        << (c.value ? (*c.value ? "true" : "false") : "mixed") << (c.tristate ? " tristate" : "");
  }
}

TEST(CurrencyMarks, CryptoByPictureOthersByFlag) {
  QTemporaryDir assets;
  ASSERT_TRUE(QDir(assets.path()).mkpath("crypto"));
  // An empty file is enough here: the mark names the picture by its path, and the content would
  // matter only on drawing. The code is upper case and the file name lower case, so the lookup has
  // to convert it.
  QFile svg(assets.filePath("crypto/btc.svg"));
  ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
  svg.close();
  EXPECT_EQ(currencyMark("BTC", assets.path()).picture, QUrl::fromLocalFile(assets.filePath("crypto/btc.svg")).toString());
  EXPECT_EQ(currencyMark("BTC", assets.path()).flag, "");
  // The flag is a pair of regional indicator symbols, E and U, which a font with flags draws as
  // one glyph.
  EXPECT_EQ(currencyMark("EUR", assets.path()).flag, QString::fromUtf8("\U0001F1EA\U0001F1FA"));
  EXPECT_EQ(currencyMark("EUR", assets.path()).picture, "");
  // A missing picture is no mark rather than a broken image.
  EXPECT_EQ(currencyMark("ETH", assets.path()).picture, "");
  // A code with neither a picture nor a flag gives an empty flag instead of a made-up pair of
  // letters.
  EXPECT_EQ(currencyMark("XXX", assets.path()).flag, "");
}

// A page host whose pages carry an app bar; `open` opens a page from another.
const char* kHarness = R"(
import QtQuick
import Voma
PageHost {
    id: host
    function find(name, at) {
        at = at || host
        if (at.objectName === name) return at
        for (let i = 0; i < at.children.length; ++i) {
            const hit = find(name, at.children[i])
            if (hit) return hit
        }
        return null
    }
    function open(fromName, name) { PageNav.openPanelPage(find(fromName), pageComponent, { objectName: name }) }
    function barOf(name) { return find(name).children[0] }
    initialItem: Item { objectName: "home"; VomaAppBar { width: parent.width; title: "Home" } }
    Component {
        id: pageComponent
        Rectangle { color: "white"; VomaAppBar { width: parent.width; title: "Page" } }
    }
    Component { id: given; Item { implicitWidth: 24; implicitHeight: 24 } }
    property Component givenLeading: given
}
)";

// Shows a QML text in a real window and drives it from outside: items are found by object name,
// the harness functions are called through the meta-object, and clicks go to the window. One of
// the show functions has to come first, because root is null until then and the other helpers use
// it unchecked.
class AppBarView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv for its whole life, so these have to
    // outlast this function. The name is a writable array because argv holds non-const pointers.
    static int argc = 1;
    static char name[] = "frame_bars_test";
    static char* argv[] = {name, nullptr};
    // A process may hold only one application object, and another suite in the same program may
    // have made it already.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  // The height is fixed and the width decides how pages open: at 1280 they go into a side panel,
  // at 600 they are pushed over the home page.
  void show(int width) { showQml(kHarness, {width, 720}, 400); }
  // Loads a QML text as the view's content and shows it; call it under ASSERT_NO_FATAL_FAILURE.
  void showQml(const char* qml, QSize size, int settleMs) {
    // Lets the engine find the Voma module among the compiled-in resources; without it the import
    // in the QML text may not resolve and root would stay null.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    root = qobject_cast<QQuickItem*>(component.create());
    // A fatal assertion returns only from the function it stands in. The callers'
    // ASSERT_NO_FATAL_FAILURE is what stops the test before it uses a null root.
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.setGeometry(QRect(QPoint(0, 0), size));
    view.show();
    settle(settleMs);
  }
  static void settle(int ms = 400) {
    // Pumps events until the time is up instead of sleeping, since animations, layout and deferred
    // deletion move on only while the event loop runs.
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) pumpEvents();
  }
  void open(const QString& from, const QString& name) {
    // Untyped parameters of a QML function appear as QVariant to the meta-object, so passing the
    // strings as QString would not match the function.
    QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, from), Q_ARG(QVariant, name));
    settle(700);  // a page stack takes no input while a page slides in
  }
  QObject* bar(const QString& page) {
    QVariant found;
    // The harness returns the page's first visual child, so a page has to declare its app bar
    // before anything else.
    QMetaObject::invokeMethod(root, "barOf", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, page));
    return found.value<QObject*>();
  }
  void click(QQuickItem* item) {
    // The click goes to the window at the item's centre, not to the item itself, so an item that
    // is covered or off screen doesn't receive it.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    settle(700);
  }
  QString leading(const QString& page) { return bar(page)->property("leadingKind").toString(); }
  int panels() const { return root->property("panelCount").toInt(); }

  QQuickView view;
  QQuickItem* root = nullptr;
};

TEST_F(AppBarView, APanelsFirstPageClosesTheFullScreenHomeShowsNoneAndASecondPageGoesBack) {
  ASSERT_NO_FATAL_FAILURE(show(1280));
  EXPECT_EQ(leading("home"), "none");
  EXPECT_EQ(bar("home")->property("titleSpacing").toDouble(), 12);
  open("home", "first");
  ASSERT_EQ(panels(), 1);
  EXPECT_EQ(leading("first"), "close");
  // Opened from a page that is inside the panel, so it goes onto that panel's own stack and can go
  // back, where the first page could only close.
  open("first", "second");
  EXPECT_EQ(leading("second"), "back");
  EXPECT_EQ(bar("second")->property("titleSpacing").toDouble(), -8);

  // The close button, clicked where the user sees it, closes the whole panel.
  auto* close = qobject_cast<QQuickItem*>(bar("first"))->findChild<QQuickItem*>("appBarLeading-close");
  ASSERT_TRUE(close);
  auto* back = qobject_cast<QQuickItem*>(bar("second"))->findChild<QQuickItem*>("appBarLeading-back");
  ASSERT_TRUE(back);
  // Back has to be clicked first: the close button belongs to the first page, which lies under the
  // second until that one is gone.
  click(back);
  EXPECT_EQ(panels(), 1) << "back leaves the panel's first page";
  // The panel count alone can't show that the page went away; a depth of 1 shows that only the
  // first page is left on the panel's stack.
  EXPECT_EQ(qobject_cast<QQuickItem*>(root->findChild<QObject*>("desktopPanel"))
                ->property("navigator").value<QQuickItem*>()->property("depth").toInt(), 1);
  click(close);
  EXPECT_EQ(panels(), 0) << "close closes the panel";
}

TEST_F(AppBarView, ANarrowWindowsPushedPageGoesBackAndAGivenLeadingKeepsItsPlace) {
  // Below the width for panels the same call pushes the page onto the host. The panel count stays
  // 0 and the control is back instead of close.
  ASSERT_NO_FATAL_FAILURE(show(600));
  open("home", "pushed");
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(leading("pushed"), "back");
  QObject* homeBar = bar("home");
  // Ids inside a QML document can't be reached from C++, so the harness offers the component
  // through a property of its root.
  homeBar->setProperty("leading", root->property("givenLeading"));
  settle(50);
  EXPECT_EQ(leading("home"), "given");
  EXPECT_EQ(homeBar->property("titleSpacing").toDouble(), -8);
  auto* title = qobject_cast<QQuickItem*>(homeBar)->findChild<QQuickItem*>("appBarTitle");
  ASSERT_TRUE(title);
  EXPECT_DOUBLE_EQ(title->x(), 48) << "56 px leading box, less 8";
}

// Bare controls and their insets; the currency marks at their sizes.
const char* kRowsAndMarks = R"(
import QtQuick
import Voma
Item {
    width: 400; height: 300
    property int taps: 0
    Row {
        x: 50
        VomaRowControl {
            objectName: "inset"
            inset: 15
            Rectangle {
                objectName: "checkbox"
                implicitWidth: 48; implicitHeight: 48
                TapHandler { onTapped: taps++ }
            }
        }
    }
    CurrencyIcon { objectName: "btc"; y: 100; currency: "BTC"; size: 20 }
    CurrencyIcon { objectName: "eur"; y: 150; currency: "EUR"; size: 20 }
}
)";

TEST_F(AppBarView, ARowInsetOf15TakesEighteenOfACheckboxsFortyEightAndPassesTapsAcrossAll) {
  ASSERT_NO_FATAL_FAILURE(showQml(kRowsAndMarks, {400, 300}, 100));
  auto* inset = root->findChild<QQuickItem*>("inset");
  auto* checkbox = root->findChild<QQuickItem*>("checkbox");
  ASSERT_TRUE(inset && checkbox);
  // The inset is taken off both sides, 48 - 2 * 15 = 18. Only the space taken in the row shrinks;
  // the checkbox keeps its 48 and sticks out.
  EXPECT_DOUBLE_EQ(inset->width(), 18);
  EXPECT_DOUBLE_EQ(checkbox->width(), 48);
  // Points 1 and 47 lie in the parts that stick out beyond the 18 px box, where a control that
  // takes input only within its own bounds would miss the tap. The row starts at x 50, so the part
  // on the left is still inside the window.
  for (const double at : {1.0, 24.0, 47.0}) {
    const int before = root->property("taps").toInt();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, checkbox->mapToScene(QPointF(at, 24)).toPoint());
    settle(50);
    EXPECT_EQ(root->property("taps").toInt(), before + 1) << "a tap " << at << " px into the checkbox";
  }

  auto* btc = root->findChild<QQuickItem*>("btc");
  auto* eur = root->findChild<QQuickItem*>("eur");
  ASSERT_TRUE(btc && eur);
  // The size asked for isn't the size of the box: 20 gives a 23 px square for a picture, while the
  // flag checked below uses 20 as its font's pixel size.
  EXPECT_DOUBLE_EQ(btc->width(), 23);
  EXPECT_DOUBLE_EQ(btc->height(), 23);
  EXPECT_TRUE(btc->findChild<QQuickItem*>("currencyPicture")->isVisible()) << "the BTC picture is among the assets";
  auto* flag = eur->findChild<QQuickItem*>("currencyFlag");
  EXPECT_EQ(flag->property("text").toString(), QString::fromUtf8("\U0001F1EA\U0001F1FA"));
  EXPECT_EQ(flag->property("font").value<QFont>().pixelSize(), 20);
}

// The list-row controls beside bare ones lined up by their insets, in a 400 px
// column with the usual 16 px side padding: every trailing control ends 16 px
// from the edge.
const char* kListRows = R"(
import QtQuick
import QtQuick.Layouts
import Voma
Item {
    id: root
    width: 400; height: 400
    property int presses: 0
    property bool switchValue: false
    property int switchAsks: 0
    property var checkValue: false
    property bool tristate: true
    Column {
        width: 400
        VomaSwitchListTile {
            objectName: "switchTile"
            width: parent.width
            title: "Now"
            value: root.switchValue
            onChanged: value => { root.switchAsks++; root.switchValue = value }
        }
        RowLayout {
            width: parent.width
            height: 56
            Item { Layout.fillWidth: true }
            VomaRowControl { objectName: "bareSwitch"; Layout.rightMargin: 16; inset: 4; VomaSwitch {} }
        }
        VomaCheckboxListTile {
            objectName: "checkTile"
            width: parent.width
            title: "All accounts"
            subtitle: "Some chosen"
            tristate: root.tristate
            value: root.checkValue
            onChanged: value => root.checkValue = value
        }
        RowLayout {
            width: parent.width
            height: 100
            VomaListIconButton {
                objectName: "iconButton"
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: 0xEB41
                tooltip: "Delete"
                onPressed: root.presses++
            }
        }
    }
}
)";

// Loads the list rows afresh for each test, so the counters and values in the QML root start from
// their declared state. A fatal failure in SetUp keeps the test body from running.
class ListRows : public AppBarView {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(showQml(kListRows, {400, 400}, 100)); }
  // Names such as switchTrack occur in more than one row, so within limits the search to one of
  // them. The check can't be a fatal assertion, which needs a function returning void; a missing
  // item is reported and comes back as null.
  QQuickItem* item(const char* name, QQuickItem* within = nullptr) {
    auto* found = (within ? within : root)->findChild<QQuickItem*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  // The right edge in window coordinates, so that controls nested at different depths can be
  // compared.
  static double sceneRight(QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); }
  void tap(QQuickItem* item, QPointF at) {
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, item->mapToScene(at).toPoint());
    settle(30);
  }
};

TEST_F(ListRows, TrailingControlsOfRowsAndBareControlsEndOnOneLine) {
  QQuickItem* switchTile = item("switchTile");
  QQuickItem* checkTile = item("checkTile");
  ASSERT_TRUE(switchTile && checkTile);
  EXPECT_DOUBLE_EQ(switchTile->width(), 400) << "the switch's padding sticks out, not the row";
  // The column is 400 wide with 16 of side padding, so the visible track has to end at 384,
  // whatever touch area lies around it.
  EXPECT_DOUBLE_EQ(sceneRight(item("switchTrack", switchTile)), 384);
  // The bare switch gets there by another way: its layout leaves 16 and its inset of 4 lets the
  // empty border stick out past that.
  EXPECT_DOUBLE_EQ(sceneRight(item("switchTrack", item("bareSwitch"))), 384);
  EXPECT_DOUBLE_EQ(sceneRight(item("checkboxBox", checkTile)), 384);
  // The touch area ends 15 beyond the box, 384 + 15 = 399, which still lies within the row's 400.
  EXPECT_DOUBLE_EQ(sceneRight(item("listTileCheckbox", checkTile)), 399) << "a 48 px target, 15 px past the box";
}

TEST_F(ListRows, AnIconButtonIsExactly48SquareWithItsGlyphAtTheEndAndTakesTapsEverywhere) {
  QQuickItem* button = item("iconButton");
  ASSERT_TRUE(button);
  // The layout offers the full 400 by 100 and asks for both to be filled, so the button has to
  // hold its own size against that.
  EXPECT_DOUBLE_EQ(button->width(), 48) << "even when its layout asks it to fill";
  EXPECT_DOUBLE_EQ(button->height(), 48);
  QQuickItem* glyph = item("listIconButtonGlyph", button);
  // The glyph's right edge falls on the button's right edge: it sits at the end and not in the
  // middle, in line with the other trailing controls.
  EXPECT_DOUBLE_EQ(glyph->mapToItem(button, QPointF(glyph->width(), 0)).x(), 48);
  // Two points one pixel in from opposite corners and the centre: the touch area is the full
  // square and not just the glyph.
  for (const QPointF at : {QPointF(1, 1), QPointF(24, 24), QPointF(47, 47)}) {
    const int before = root->property("presses").toInt();
    tap(button, at);
    EXPECT_EQ(root->property("presses").toInt(), before + 1) << at.x() << "," << at.y();
  }
}

TEST_F(ListRows, ATapAnywhereOnASwitchRowAsksOnceForTheOtherValue) {
  QQuickItem* tile = item("switchTile");
  ASSERT_TRUE(tile);
  // At x 40 the tap lands on the title, far from the switch at the other end of the row.
  tap(tile, {40, tile->height() / 2});
  EXPECT_TRUE(root->property("switchValue").toBool()) << "a tap on the title";
  QQuickItem* knob = item("listTileSwitch", tile);
  tap(knob, {knob->width() / 2, knob->height() / 2});
  EXPECT_FALSE(root->property("switchValue").toBool()) << "a tap on the switch itself";
  // The row and the switch inside it could both react to the second tap. That would raise the
  // count to 3 and might flip the value back, so the count is checked as well as the value.
  EXPECT_EQ(root->property("switchAsks").toInt(), 2) << "one ask per tap";
}

TEST_F(ListRows, ACheckboxRowCyclesThroughMixedOnlyWhenTristate) {
  QQuickItem* tile = item("checkTile");
  ASSERT_TRUE(tile);
  const auto shown = [&] {
    // A mixed value comes from QML as null or undefined, and the variant is null for both. This
    // has to be asked first, since toBool would turn it into false and make it look clear.
    const QVariant value = root->property("checkValue");
    return value.isNull() ? QString("mixed") : value.toBool() ? QString("ticked") : QString("clear");
  };
  for (const bool tristate : {true, false}) {
    root->setProperty("tristate", tristate);
    // Both rounds start from clear, so the three taps can be compared: with tristate they run
    // through the whole cycle and end at clear, without it they end at ticked and never pass
    // mixed.
    root->setProperty("checkValue", false);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
      tap(tile, {40, tile->height() / 2});
      seen << shown();
    }
    EXPECT_EQ(seen.join(" "), tristate ? "ticked mixed clear" : "ticked clear ticked");
  }
}

}  // namespace
}  // namespace voma

