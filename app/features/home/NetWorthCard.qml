import QtQuick
import Voma

// The visible net worth in the book's currency, "≈" before the code when some
// account had to be converted; "No data yet" for members who may not see balances.
Item {
    id: card
    property var figures: ({})
    property bool canSeeBalance: true
    implicitHeight: canSeeBalance ? line.implicitHeight + 12 : 72

    Text {
        textFormat: Text.PlainText
        visible: !card.canSeeBalance
        anchors.centerIn: parent
        text: AppLocalizations.pick("No data yet", "Пока нет данных", "暂无数据")
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    Row {
        id: line
        visible: card.canSeeBalance
        y: 8
        spacing: 0
        Text {
            textFormat: Text.PlainText
            visible: card.figures.approximate === true
            anchors.baseline: amount.baseline
            text: "≈"
            rightPadding: 4
            font.family: VomaFonts.family
            font.pixelSize: 13
            font.weight: Font.Bold
            color: VomaColors.accentInk
        }
        Text {
            textFormat: Text.PlainText
            anchors.baseline: amount.baseline
            text: card.figures.currency || ""
            rightPadding: 6
            font.family: VomaFonts.family
            font.pixelSize: 13
            font.weight: Font.Bold
            color: VomaColors.accentInk
        }
        Text {
            textFormat: Text.PlainText
            id: amount
            objectName: "netWorthAmount"
            text: Money.formatPlainMoney(card.figures.cents || 0, AppLocalizations.localeName, 2)
            font.family: VomaFonts.family
            font.pixelSize: 24
            font.weight: Font.Bold
            color: VomaColors.accentInk
        }
    }
}
