import QtQuick
import QtQuick.Layouts
import Voma

// The calculator pad: the formula being typed and the clear key on top, the digit
// block and the operator block with the gold confirm key below. It only reports keys.
Rectangle {
    id: pad
    property string formula: ""
    property string confirmLabel: AppLocalizations.pick("OK", "ОК", "确定")
    property bool collapsible: true
    signal key(string name)
    signal confirm
    signal clear
    signal collapse

    readonly property color lineColor: Qt.rgba(VomaColors.hairline.r, VomaColors.hairline.g, VomaColors.hairline.b, 0.28)
    color: VomaColors.card
    implicitHeight: 40 + 224
    Behavior on color { ColorAnimation { duration: 200 } }

    component PadKey: Rectangle {
        id: cell
        property string label
        property string send: label
        property int labelSize: 22
        color: tap.pressed ? VomaColors.accentFill : "transparent"
        border.width: 0
        Text {
            anchors.centerIn: parent
            text: cell.label
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: cell.labelSize
            color: VomaColors.ink
        }
        Rectangle { anchors.right: parent.right; width: 0.5; height: parent.height; color: pad.lineColor }
        Rectangle { anchors.bottom: parent.bottom; height: 0.5; width: parent.width; color: pad.lineColor }
        MouseArea { id: tap; anchors.fill: parent; onClicked: pad.key(cell.send) }
    }

    Item {
        id: header
        width: parent.width
        height: 40
        Text {
            objectName: "padFormula"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: controls.left
            anchors.verticalCenter: parent.verticalCenter
            text: pad.formula
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: VomaColors.inkMuted
        }
        Row {
            id: controls
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            HoldClearKey {
                objectName: "padClear"
                width: 36
                height: 36
                onTapped: pad.key("back")
                onHeld: pad.clear()
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: String.fromCodePoint(0xEA2D)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.ink
                }
            }
            Item {
                visible: pad.collapsible
                width: 36
                height: 36
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: String.fromCodePoint(0xEA5F)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.inkMuted
                }
                MouseArea { anchors.fill: parent; onClicked: pad.collapse() }
            }
        }
    }

    RowLayout {
        anchors.top: header.bottom
        width: parent.width
        height: 224
        spacing: 0
        Rectangle { width: 0.5; Layout.fillHeight: true; color: pad.lineColor }
        Grid {
            Layout.preferredWidth: 5
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: 3
            Repeater {
                model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "()", "0", "."]
                PadKey {
                    required property string modelData
                    width: parent.width / 3
                    height: 56
                    label: modelData
                    send: modelData === "()" ? "paren" : modelData
                    labelSize: modelData === "()" ? 18 : 22
                }
            }
        }
        Column {
            Layout.preferredWidth: 2
            Layout.fillWidth: true
            Layout.fillHeight: true
            Row {
                width: parent.width
                PadKey { width: parent.width / 2; height: 70; label: "×"; send: "*" }
                PadKey { width: parent.width / 2; height: 70; label: "÷"; send: "/" }
            }
            Row {
                width: parent.width
                PadKey { width: parent.width / 2; height: 70; label: "−"; send: "-" }
                PadKey { width: parent.width / 2; height: 70; label: "+"; send: "+" }
            }
            Rectangle {
                objectName: "padConfirm"
                width: parent.width
                height: 84
                color: confirmTap.pressed ? "#B47F3C" : "#C8924A"
                Text {
                    anchors.centerIn: parent
                    text: pad.confirmLabel
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.weight: Font.DemiBold
                    font.pixelSize: pad.confirmLabel === "=" ? 22 : 15
                    color: "#1A1408"
                }
                MouseArea { id: confirmTap; anchors.fill: parent; onClicked: pad.confirm() }
            }
        }
    }
    Rectangle { anchors.top: header.bottom; width: parent.width; height: 0.5; color: pad.lineColor }
}
