import QtQuick
import Voma

// One notice: slides in from above (460 ms), stays for its duration, slides out;
// a tap or the close button sends it away early, an upward swipe at once. A
// notice with an action stays until the user presses the action or sends it away.
Item {
    id: root
    required property int noticeId
    required property string text
    required property color tint
    required property string glyph
    required property int duration
    required property string action
    property bool leaving: false
    property bool acted: false
    // 0 hidden above its place, 1 in place.
    property real reveal: 0

    signal removeRequested(int noticeId)
    signal actionPressed(int noticeId)

    width: parent ? parent.width : 0
    height: (card.height + 8) * root.reveal
    clip: true

    function retract() {
        if (root.leaving) return
        root.leaving = true
        stay.stop()
        slideIn.stop()
        slideOut.start()
    }
    function dismissNow() {
        if (root.leaving) return
        root.leaving = true
        stay.stop()
        root.removeRequested(root.noticeId)
    }

    Component.onCompleted: slideIn.start()

    NumberAnimation {
        id: slideIn
        target: root
        property: "reveal"
        to: 1
        duration: 460
        easing.type: Easing.OutCubic
        onFinished: if (!root.leaving && root.duration > 0) stay.start()
    }
    NumberAnimation {
        id: slideOut
        target: root
        property: "reveal"
        to: 0
        duration: 460
        easing.type: Easing.InCubic
        onFinished: root.removeRequested(root.noticeId)
    }
    Timer {
        id: stay
        interval: root.duration
        onTriggered: root.retract()
    }

    Item {
        id: card
        width: parent.width
        height: content.implicitHeight + 16
        y: -(1 - root.reveal) * 1.35 * height + dragOffset
        property real dragOffset: Math.min(0, swipe.translation.y)

        // A soft shadow under the raised card.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            anchors.bottomMargin: -3
            radius: VomaTheme.radius
            color: "#22000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: VomaTheme.radius
            color: VomaColors.card
            border.color: VomaColors.hairline
            border.width: 0.6
        }
        Row {
            id: content
            x: 10
            y: 8
            width: parent.width - 18
            spacing: 0
            Item { width: 4; height: 1 }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.glyph
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: root.tint
            }
            Item { width: 10; height: 1 }
            Text {
                objectName: "noticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 4 - 20 - 10 - 36 - actionButton.width
                text: root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Item {
                id: actionButton
                objectName: "noticeAction"
                visible: root.action !== ""
                width: visible ? actionLabel.implicitWidth + 20 : 0
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: actionLabel
                    anchors.centerIn: parent
                    text: root.action
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: VomaColors.accentInk
                }
                TapHandler {
                    // The card's own tap may start it leaving too; the action still counts.
                    onTapped: {
                        if (root.acted) return
                        root.acted = true
                        stay.stop()
                        Qt.callLater(() => root.actionPressed(root.noticeId))
                    }
                }
            }
            Item {
                objectName: "noticeClose"
                width: 36
                height: 36
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: VomaIcons.close
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 18
                    color: VomaColors.inkMuted
                }
                TapHandler { onTapped: root.retract() }
            }
        }
        // Taken from the press on, so a tap anywhere on the card never also
        // reaches the page beneath it; the swipe still takes over once it moves.
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: root.retract() }
        DragHandler {
            id: swipe
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && translation.y < -24) root.dismissNow()
        }
    }
}
