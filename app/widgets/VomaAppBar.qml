import QtQuick
import QtQuick.Controls
import Voma

// The top bar of a page, 56 px high. Without a leading control of its own it
// shows a back button when its page has a page below it, and a close button when
// its page is the first one of a side panel (pressing it closes the panel).
Rectangle {
    id: bar
    objectName: "vomaAppBar"
    property Component leading: null
    property bool automaticallyImplyLeading: true
    property string title
    // A control that takes the title's place while it is visible (a search field);
    // it is laid out across the title's room.
    property Item titleItem: null
    onTitleItemChanged: if (titleItem) {
        titleItem.parent = titleBox
        titleItem.anchors.fill = titleBox
    }
    // The controls at the trailing end, 8 px from the edge.
    default property alias actions: actionRow.data
    property color backgroundColor: VomaColors.canvas
    property color foregroundColor: VomaColors.ink
    // What back and close do; by default the page is closed (its panel, when it is the first).
    property var backAction: null

    // The page this bar belongs to and the stack it lives on.
    readonly property Item stack: PageNav.navigatorOf(bar)
    readonly property Item page: {
        for (let at = bar; at; at = at.parent)
            if (at.parent && stack && (at.parent === stack || at.parent === stack.contentItem)) return at
        return null
    }
    readonly property bool canDismiss: {
        if (!stack || !page) return false
        const depth = stack.depth
        for (let i = 1; i < depth; ++i)
            if (stack.get(i, StackView.DontLoad) === page) return true
        return false
    }
    readonly property string leadingKind: FrameKit.appBarLeading(leading !== null, automaticallyImplyLeading,
                                                                canDismiss, stack !== null && stack.inPanel === true)
    readonly property real titleSpacing: FrameKit.appBarTitleSpacing(leadingKind)

    function dismiss() {
        if (backAction) backAction()
        else PageNav.closePage(bar)
    }

    implicitHeight: 56
    color: backgroundColor

    Item {
        id: leadingBox
        // Notices arrive beside the bar's controls, never over them.
        readonly property bool noticesKeepClear: true
        width: bar.leadingKind === "none" ? 0 : 56
        height: parent.height
        Loader {
            anchors.centerIn: parent
            active: bar.leadingKind === "given"
            sourceComponent: bar.leading
        }
        Item {
            objectName: "appBarLeading-" + bar.leadingKind
            visible: bar.leadingKind === "back" || bar.leadingKind === "close"
            anchors.fill: parent
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String.fromCodePoint(bar.leadingKind === "close" ? 0xEB55 : 0xEA60)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: bar.leadingKind === "close" ? 22 : 24
                color: bar.foregroundColor
            }
            Accessible.role: Accessible.Button
            Accessible.name: tip.text
            VomaToolTip {
                id: tip
                delay: 600
                visible: leadingHover.hovered
                text: bar.leadingKind === "close" ? AppLocalizations.pick("Close", "Закрыть", "关闭")
                                                  : AppLocalizations.pick("Back", "Назад", "返回")
            }
            HoverHandler { id: leadingHover }
            MouseArea { anchors.fill: parent; onClicked: bar.dismiss() }
        }
    }
    Item {
        id: titleBox
        x: titleText.x
        width: titleText.width
        height: parent.height
    }
    Text {
        id: titleText
        objectName: "appBarTitle"
        visible: !(bar.titleItem && bar.titleItem.visible)
        x: leadingBox.width + bar.titleSpacing
        width: actionRow.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -2
        textFormat: Text.PlainText
        text: bar.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: VomaFonts.family
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: bar.foregroundColor
    }
    Row {
        id: actionRow
        readonly property bool noticesKeepClear: true
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
    }
}
