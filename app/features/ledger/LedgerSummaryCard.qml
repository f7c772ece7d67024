import QtQuick
import Voma

// The card above the list: for the whole book the net of the listed flow with its
// income and expense; for one account its balance, income and expense.
Rectangle {
    id: card
    property bool accountMode: false
    property bool canSeeBalance: false
    property string label: ""
    property string balanceText: ""
    property int balanceSign: 0
    property string incomeText: ""
    property string expenseText: ""

    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: VomaColors.card

    Column {
        id: column
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 0
        Text {
            textFormat: Text.PlainText
            objectName: "summaryBalance"
            visible: card.canSeeBalance
            // A sum too wide for a narrow list (a side pane open) shrinks to fit.
            width: parent.width
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 14
            text: card.balanceText
            font.family: VomaFonts.family
            font.pixelSize: 28
            font.weight: Font.DemiBold
            color: card.balanceSign > 0 ? VomaColors.amountIncome
                                        : card.balanceSign < 0 ? VomaColors.amountExpense : VomaColors.ink
        }
        Text {
            textFormat: Text.PlainText
            visible: card.canSeeBalance
            bottomPadding: card.accountMode ? 8 : 6
            text: card.label
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
        FlowLine {
            objectName: "summaryFlow"
            visible: !card.accountMode
            income: card.incomeText
            expense: card.expenseText
            transformOrigin: Item.Left
            scale: implicitWidth > column.width ? column.width / implicitWidth : 1
        }
        Flow {
            visible: card.accountMode
            width: parent.width
            spacing: 12
            Repeater {
                model: [
                    { label: AppLocalizations.pick("Income", "Доход", "收入"), amount: card.incomeText },
                    { label: AppLocalizations.pick("Expense", "Расход", "支出"), amount: card.expenseText }
                ]
                Row {
                    required property var modelData
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.label
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: modelData.amount
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.ink
                    }
                }
            }
        }
    }
}
