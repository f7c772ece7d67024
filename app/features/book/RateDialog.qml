import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The manual rate of one currency: how many base units one unit is worth. Under
// the field stands which way the rate goes with the value that will be stored, so
// that a comma read as a decimal mark or as a thousands separator shows before "Save".
Dialog {
    id: dialog
    objectName: "rateDialog"
    property string initial: ""
    property bool canClear: false
    // The stored value of a typed text, or empty when it would be refused.
    property var preview: text => ""
    // "1 USD = 1.500000 EUR" for a typed text, "1 USD = … EUR" while it would be refused.
    property var line: text => ""
    // Why the typed text is refused, or empty.
    property var fault: text => ""
    signal saved(string text)
    signal cleared
    readonly property string stored: preview(field.text)

    modal: true
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        field.text = initial
        field.forceActiveFocus()
    }
    function submit() {
        if (stored === "") return
        saved(field.text)
        close()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: dialog.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: ColumnLayout {
        spacing: 8
        VomaTextField {
            id: field
            objectName: "rateField"
            Layout.fillWidth: true
            hint: AppLocalizations.pick("How many base units for 1", "Сколько единиц основной валюты за 1", "1 单位等于多少本位币")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            // Every typed character stays: a text that is not a rate is refused with
            // its reason, never read as another number.
            readonly property string refusal: dialog.fault(text)
            error: refusal !== ""
            onAccepted: dialog.submit()
        }
        Text {
            objectName: "rateFault"
            Layout.fillWidth: true
            visible: field.refusal !== ""
            textFormat: Text.PlainText
            text: field.refusal
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.error
        }
        Text {
            objectName: "rateStored"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.line(field.text)
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.inkMuted
        }
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        QuietButton {
            objectName: "rateClear"
            visible: dialog.canClear
            Layout.bottomMargin: 20
            tone: VomaColors.accentInk
            text: AppLocalizations.pick("Use automatic rate", "Убрать ручной курс", "取消手动")
            onClicked: {
                dialog.cleared()
                dialog.close()
            }
        }
        TreasureButton {
            objectName: "rateSave"
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            enabled: dialog.stored !== ""
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: dialog.submit()
        }
    }
}
