import QtQuick
import Voma

// An account's balance: the amount alone in the base currency; otherwise the code
// before it and, when given, the approximate amount in the base currency below.
Column {
    id: root
    property real cents: 0
    property string currency: "CNY"
    property int decimals: Money.currencyDecimals(currency)
    property string baseCurrency: "CNY"
    property string locale: AppLocalizations.localeName
    property var approxBaseCents: undefined
    property font font: Qt.font({ family: VomaFonts.family, pixelSize: 16, weight: Font.Medium })
    property color color: VomaColors.ink

    readonly property bool foreign: root.currency !== root.baseCurrency
    spacing: 2

    Row {
        anchors.right: parent.right
        spacing: 4
        Text {
            visible: root.foreign
            anchors.baseline: amount.baseline
            text: root.currency
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 11
            color: VomaColors.inkMuted
        }
        Text {
            id: amount
            text: Money.formatPlainMoney(root.cents, root.locale, root.decimals)
            textFormat: Text.PlainText
            font: root.font
            color: root.color
        }
    }
    Text {
        anchors.right: parent.right
        visible: root.foreign && root.approxBaseCents !== undefined
        text: "≈ " + root.baseCurrency + " " + Money.formatPlainMoney(root.approxBaseCents || 0, root.locale, 2)
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 11
        lineHeight: 1.1
        color: VomaColors.inkMuted
    }
}
