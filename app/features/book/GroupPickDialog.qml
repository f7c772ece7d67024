import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Asks which group a category goes into: the groups ({value, label}) as rows
// that scroll when there are more than the window holds. A tap on a row hands
// its value to `chosen`; closing the dialog otherwise changes nothing.
Dialog {
    id: dialog
    property var options: []
    signal chosen(string value)

    parent: Overlay.overlay
    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 48)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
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
            objectName: "groupPickClose"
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
    contentItem: ListView {
        implicitHeight: contentHeight
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.options
        delegate: Rectangle {
            required property var modelData
            objectName: "groupChoice_" + modelData.value
            width: ListView.view.width
            height: Math.max(56, label.implicitHeight + 28)
            radius: 12
            color: Qt.rgba(VomaColors.hairline.r, VomaColors.hairline.g, VomaColors.hairline.b, 0.18)
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Text {
                id: label
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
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
