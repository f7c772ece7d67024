import QtQuick
import Voma

// One entry of the ledger: its icon, title and attachment badge, the note and the
// line of its parts and time, and the amounts with the running balance. A tap
// opens it (on the badge, its files), a long press or a swipe to the left asks to delete it; a located or
// picked row is washed in the accent colour.
Item {
    id: row
    property var tx: ({})
    property string txId: ""
    property bool flash: false
    property bool selected: false
    property bool canDelete: false
    // The last row of a block's card: its bottom corners follow the card's, and
    // it keeps some room below its lines.
    property real bottomRadius: 0
    property real bottomInset: 0
    // The title and note never get narrower than this, whatever the amounts need.
    readonly property real minMiddleWidth: 64
    signal opened
    signal deleteAsked
    signal filesAsked

    implicitHeight: content.implicitHeight + 20 + bottomInset

    // A fill of the whole row with only its bottom corners rounded: a taller
    // rounded rectangle whose top corners lie outside the row.
    component RowFill: Item {
        property alias color: fill.color
        anchors.fill: parent
        clip: row.bottomRadius > 0
        Rectangle {
            id: fill
            y: -row.bottomRadius
            width: parent.width
            height: parent.height + row.bottomRadius
            radius: row.bottomRadius
        }
    }

    function amountColor(kind) {
        return kind === "expense" ? VomaColors.amountExpense
                                  : kind === "income" ? VomaColors.amountIncome : VomaColors.amountTransfer
    }
    readonly property color tone: amountColor(tx.amountKind || "")

    // Behind the row while it is swiped: the delete band.
    Item {
        anchors.fill: parent
        visible: face.x < 0
        RowFill { color: "#C43C3C" }
        Text {
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEB41)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: "white"
        }
    }

    Item {
        id: face
        width: parent.width
        height: parent.height
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        // The wash: a picked row tinted, a located one flashing with a bar at its edge.
        property real wash: 0
        RowFill { color: VomaColors.card }
        RowFill {
            color: Qt.rgba(VomaColors.accentInk.r, VomaColors.accentInk.g, VomaColors.accentInk.b,
                           (row.selected ? 0.08 : 0) * (1 - face.wash) + 0.5 * face.wash)
        }
        Rectangle {
            visible: face.wash > 0
            width: 5
            height: parent.height
            color: VomaColors.accentInk
            opacity: 0.98 * face.wash
        }
        SequentialAnimation {
            id: flashRun
            NumberAnimation { target: face; property: "wash"; from: 0; to: 1; duration: 352; easing.type: Easing.OutQuad }
            PauseAnimation { duration: 576 }
            NumberAnimation { target: face; property: "wash"; to: 0; duration: 672; easing.type: Easing.OutQuad }
        }

        Row {
            id: content
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -row.bottomInset / 2
            spacing: 12
            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                iconKey: row.tx.iconKey || "other"
                color: row.tx.iconColor !== undefined ? "#" + (row.tx.iconColor >>> 0).toString(16).padStart(8, "0") : VomaColors.inkMuted
                size: 28
            }
            Column {
                id: middle
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 40 - trailingBox.width - 12
                spacing: 2
                Row {
                    width: parent.width
                    spacing: 6
                    Text {
                        id: title
                        objectName: "txTitle"
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                        text: row.tx.transfer ? (row.tx.transferFrom || "") + " → " + (row.tx.transferTo || "")
                                              : (row.tx.title || "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.ink
                    }
                    Rectangle {
                        id: badge
                        visible: (row.tx.fileCount || 0) > 0
                        anchors.verticalCenter: title.verticalCenter
                        width: badgeRow.implicitWidth + 6
                        height: badgeRow.implicitHeight + 2
                        radius: 4
                        color: "transparent"
                        border.color: VomaColors.inkMuted
                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: String.fromCodePoint(0xEB02)
                                font.family: VomaFonts.outlineIcons
                                font.pixelSize: 14
                                color: VomaColors.inkMuted
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: row.tx.fileCount || 0
                                font.family: VomaFonts.family
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                color: VomaColors.inkMuted
                            }
                        }
                        objectName: "txBadge"
                        // Grabs the press, so the row under it neither opens nor counts a long press.
                        TapHandler {
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: row.filesAsked()
                        }
                    }
                }
                Text {
                    objectName: "txNote"
                    visible: text.length > 0
                    width: parent.width
                    topPadding: 2
                    bottomPadding: 2
                    text: row.tx.note || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
                Row {
                    width: parent.width
                    Text {
                        width: Math.max(0, Math.min(implicitWidth, parent.width - time.implicitWidth))
                        visible: text.length > 0
                        text: (row.tx.parts || "") + " · "
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: time
                        text: row.tx.time || ""
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.inkMuted
                    }
                }
            }
            // The amounts keep every digit: where the row is too narrow for them
            // beside the title and note (a side pane open, a large sum), they
            // shrink as a whole rather than push the note out of the row.
            Item {
                id: trailingBox
                anchors.verticalCenter: parent.verticalCenter
                readonly property real room: content.width - 40 - 12 - row.minMiddleWidth
                width: Math.max(0, Math.min(trailing.implicitWidth, room))
                height: trailing.implicitHeight * trailing.scale
                Column {
                    id: trailing
                    objectName: "txAmounts"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    transformOrigin: Item.Right
                    scale: implicitWidth > trailingBox.width ? trailingBox.width / implicitWidth : 1
                    spacing: 0
                    Row {
                        anchors.right: parent.right
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            visible: text.length > 0
                            anchors.baseline: amount.baseline
                            text: row.tx.amountCode || ""
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: row.tone
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: amount
                            objectName: "txAmount"
                            text: row.tx.amount || ""
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: row.tone
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        visible: text.length > 0
                        text: row.tx.approx || ""
                        font.family: VomaFonts.family
                        font.pixelSize: 11
                        color: VomaColors.inkMuted
                    }
                    Row {
                        anchors.right: parent.right
                        visible: (row.tx.second || "").length > 0
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            anchors.baseline: second.baseline
                            text: row.tx.secondCode || ""
                            font.family: VomaFonts.family
                            font.pixelSize: 10
                            color: VomaColors.inkMuted
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: second
                            text: row.tx.second || ""
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: row.tone
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        visible: text.length > 0
                        topPadding: 2
                        text: row.tx.balance || ""
                        font.family: VomaFonts.family
                        font.pixelSize: 11
                        lineHeight: 1.1
                        color: VomaColors.inkMuted
                    }
                }
            }
        }
    }

    onFlashChanged: if (flash) flashRun.restart(); else { flashRun.stop(); face.wash = 0 }
    Component.onCompleted: if (flash) flashRun.restart()

    DragHandler {
        id: drag
        enabled: row.canDelete
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onTranslationChanged: face.x = Math.min(0, translation.x)
        onActiveChanged: {
            if (active) return
            if (face.x < -row.width * 0.4) {
                face.x = -row.width
                row.deleteAsked()
            } else {
                face.x = 0
            }
        }
    }
    TapHandler {
        onTapped: row.opened()
        onLongPressed: if (row.canDelete) row.deleteAsked()
    }
    // After the question: a kept row springs back.
    function restore() { face.x = 0 }
}
