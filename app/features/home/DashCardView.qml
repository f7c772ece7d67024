import QtQuick
import QtQuick.Layouts
import Voma

// One home card: a period card outside edit mode stands bare; every other card,
// and a period card while editing, sits in the common frame.
Item {
    id: view
    component HeaderText: Text {
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 11
        color: VomaColors.inkMuted
    }
    property var card: ({})
    property bool editing: false
    property bool canSeeBalance: true
    property Item dragHandle: null
    signal removeRequested
    signal periodsRequested
    signal accountOpened(string accountId)

    readonly property bool bare: card.type === "periodFlow" && !editing
    readonly property bool rank: ["monthIncomeRank", "monthExpenseRank", "receivable", "payable"].indexOf(card.type) >= 0
    implicitHeight: bare ? bareBody.implicitHeight : framed.implicitHeight

    PeriodFlowCard {
        id: bareBody
        visible: view.bare
        width: parent.width
        figures: view.card
        boxed: true
        canSeeBalance: view.canSeeBalance
    }

    HomeCardFrame {
        id: framed
        visible: !view.bare
        width: parent.width
        title: view.card.title || ""
        editing: view.editing
        hasPeriodsAction: view.card.span === true
        dragHandle: view.dragHandle
        trailing: view.rank ? rankHeader : null
        onRemoveRequested: view.removeRequested()
        onPeriodsRequested: view.periodsRequested()
        // A period card in edit mode: its rows stand unboxed in the frame.
        PeriodFlowCard {
            visible: !view.bare && view.card.type === "periodFlow"
            width: parent ? parent.width : 0
            height: visible ? implicitHeight : 0
            figures: view.card
            boxed: false
            canSeeBalance: view.canSeeBalance
        }
        Loader {
            width: parent ? parent.width : 0
            active: !view.bare && view.card.type !== "periodFlow"
            sourceComponent: {
                switch (view.card.type) {
                case "monthDailyChart": return chartBody
                case "netWorth": return netWorthBody
                default: return rankBody
                }
            }
        }
    }

    Component {
        id: chartBody
        DailyFlowCard { days: view.card.days || [] }
    }
    Component {
        id: netWorthBody
        NetWorthCard { figures: view.card; canSeeBalance: view.canSeeBalance }
    }
    Component {
        id: rankBody
        CategoryRankCard {
            slices: view.card.slices || []
            amountType: view.card.type === "monthIncomeRank" || view.card.type === "receivable" ? "income" : "expense"
            opensRows: view.card.type === "receivable" || view.card.type === "payable"
            onRowOpened: key => view.accountOpened(key)
        }
    }
    // The header figure of a rank card: entries and amount of every slice, or for
    // receivable and payable the amount alone (nothing without the balance right).
    Component {
        id: rankHeader
        Row {
            readonly property bool counterpart: view.card.type === "receivable" || view.card.type === "payable"
            readonly property bool income: view.card.type === "monthIncomeRank" || view.card.type === "receivable"
            readonly property color tone: income ? VomaColors.amountIncome : VomaColors.amountExpense
            readonly property string amount: Money.formatPlainMoney(view.card.headerCents || 0, AppLocalizations.localeName, 2)
            visible: !counterpart || view.canSeeBalance
            spacing: 0
            // Our own labels with the figures in bold, as plain texts side by side.
            Row {
                objectName: "rankHeader"
                visible: !parent.counterpart
                HeaderText {
                    text: (parent.parent.income ? AppLocalizations.pick("Income entries", "Доходов", "收入笔数")
                                                : AppLocalizations.pick("Entries", "Записей", "记账笔数")) + " "
                }
                HeaderText { text: String(view.card.headerCount || 0); font.bold: true }
                HeaderText {
                    text: "  " + (parent.parent.income ? AppLocalizations.pick("Income", "Доход", "总收入")
                                                       : AppLocalizations.pick("Expense", "Расход", "总支出")) + " "
                }
                HeaderText { text: parent.parent.amount; font.bold: true; color: parent.parent.tone }
            }
            Text {
                textFormat: Text.PlainText
                visible: parent.counterpart
                text: parent.amount
                font.family: VomaFonts.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: parent.tone
            }
        }
    }
}
