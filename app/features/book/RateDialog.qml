import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The manual rate of one currency: how many base units one unit is worth. Under
// the field stands the value that will be stored, so that a comma read as a
// decimal mark or as a thousands separator shows before "Save".
Dialog {
    id: dialog
    objectName: "rateDialog"
    property string initial: ""
    property bool canClear: false
    // The stored value of a typed text, or empty when it would be refused.
    property var preview: text => ""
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
            validator: RegularExpressionValidator { regularExpression: /[0-9.,]*/ }
            onAccepted: dialog.submit()
        }
        Text {
            objectName: "rateStored"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.stored === "" ? " " : "= " + dialog.stored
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
