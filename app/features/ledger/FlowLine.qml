import QtQuick
import Voma

// Income and expense side by side, each its label in muted ink and its amount in
// its colour, apart by a small bar; amounts without sign or code.
Row {
    id: line
    property string income: ""
    property string expense: ""
    spacing: 8
    component Part: Text {
        font.family: VomaFonts.family
        font.pixelSize: 12
        textFormat: Text.PlainText
        maximumLineCount: 1
    }
    Row {
        spacing: 4
        Part { text: AppLocalizations.pick("Income", "Доход", "收入"); color: VomaColors.inkMuted }
        Part { text: line.income; color: VomaColors.amountIncome }
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 2
        height: 8
        radius: 1
        color: VomaColors.inkMuted
    }
    Row {
        spacing: 4
        Part { text: AppLocalizations.pick("Expense", "Расход", "支出"); color: VomaColors.inkMuted }
        Part { text: line.expense; color: VomaColors.amountExpense }
    }
}
