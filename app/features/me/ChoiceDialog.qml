import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// A single choice among a few options, each {value, label}; the current one is
// filled and checked. A tap on an option hands its value to `chosen`; closing the
// dialog otherwise changes nothing.
Dialog {
    id: dialog
    property var options: []
    property string current
    signal chosen(string value)

    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: dialog.destroy()
    background: Rectangle {
        radius: 20
        color: VomaColors.card
    }
    header: RowLayout {
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            text: dialog.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.Bold
            color: VomaColors.ink
        }
        Item {
            objectName: "choiceClose"
            Layout.rightMargin: 12
            Layout.topMargin: 16
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Accessible.role: Accessible.Button
            Accessible.name: closeTip.text
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String.fromCodePoint(0xEB55)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: VomaColors.inkMuted
            }
            HoverHandler { id: closeHover }
            VomaToolTip {
                id: closeTip
                visible: closeHover.hovered
                text: AppLocalizations.pick("Close", "Закрыть", "关闭")
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: dialog.close()
            }
        }
    }
    contentItem: Column {
        spacing: 8
        Repeater {
            model: dialog.options
            Rectangle {
                required property var modelData
                readonly property bool isCurrent: modelData.value === dialog.current
                objectName: "choice_" + modelData.value
                width: dialog.availableWidth
                height: Math.max(56, label.implicitHeight + 28)
                radius: 12
                color: isCurrent ? VomaColors.accentFill
                                 : Qt.rgba(VomaColors.hairline.r, VomaColors.hairline.g, VomaColors.hairline.b, 0.18)
                Behavior on color { ColorAnimation { duration: 200 } }
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: isCurrent
                Text {
                    id: label
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: mark.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    font.weight: parent.isCurrent ? Font.DemiBold : Font.Normal
                    color: VomaColors.ink
                }
                Text {
                    id: mark
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: String.fromCodePoint(parent.isCurrent ? 0xEA67 : 0xEA6B)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 22
                    color: parent.isCurrent ? VomaColors.gold : VomaColors.inkMuted
                }
                TapHandler {
                    // Grabbed from the press on, so that nothing beneath the closing dialog takes the release.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: {
                        const value = parent.modelData.value
                        dialog.close()
                        dialog.chosen(value)
                    }
                }
            }
        }
    }
}
