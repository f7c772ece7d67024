import QtQuick
import QtQuick.Controls
import Voma

// Asks for one amount: its currency and the amount in large figures over the
// calculator pad. Keys and Ctrl+V work as in the entry sheet; Escape, a tap
// outside or closing gives nothing.
Popup {
    id: sheet
    objectName: "amountPickerSheet"
    property color accent: VomaColors.gold
    property string currency: "CNY"
    property real initialUnits: 0
    signal chosen(real units)

    parent: Overlay.overlay
    modal: true
    onClosed: destroy()
    focus: true
    padding: 0
    width: Math.min(parent ? parent.width : 480, 560)
    x: ((parent ? parent.width : width) - width) / 2
    y: (parent ? parent.height : height) - height
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    background: Rectangle { color: VomaColors.card; radius: 20 }
    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: VomaTheme.reducedMotion ? 0 : 250; easing.type: Easing.OutCubic } }

    AmountPicker {
        id: input
        localeName: AppLocalizations.localeName
        onChosen: units => {
            sheet.chosen(units)
            sheet.close()
        }
        onNotice: (text, kind) => VomaNotice.show(text, kind)
    }
    Component.onCompleted: input.seed(initialUnits, currency)

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                sheet.close()
                event.accepted = true
                return
            }
            if (input.handleKey(event.key, event.text, event.modifiers, event.isAutoRepeat))
                event.accepted = true
        }
        Column {
            id: column
            width: parent.width
            topPadding: 12
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 4; radius: 2; color: VomaColors.hairline }
            Item {
                width: parent.width
                height: 64
                Text {
                    id: code
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: input.currency
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: sheet.accent
                }
                Text {
                    objectName: "amountPickerText"
                    anchors.left: code.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: input.text
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 16
                    font.family: VomaFonts.family
                    font.pixelSize: 36
                    font.letterSpacing: -1
                    color: sheet.accent
                    MouseArea { anchors.fill: parent; pressAndHoldInterval: 500; onPressAndHold: input.pasteClipboard() }
                }
            }
            ComposeCalcPad {
                width: parent.width
                collapsible: false
                formula: input.formula
                confirmLabel: input.hasFormula ? "=" : AppLocalizations.pick("OK", "ОК", "确定")
                onKey: name => input.pressKey(name)
                onConfirm: input.submit()
                onClear: input.clear()
            }
        }
    }
}
