import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Which entries and documents a role may record, and for expenses, incomes and
// transfers whether they need approval. "Save" hands the flags back to the role
// editor; the back control hands back nothing. Switching a kind off keeps its
// approval setting for when it comes back on.
Rectangle {
    id: page
    objectName: "bookPermPage"
    property bool canGoBack: true
    // The ten recording and approval flags by field name.
    property var flags: ({})
    property var edited: Object.assign({}, flags)
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    function flip(key, on) {
        const next = Object.assign({}, edited)
        next[key] = on
        edited = next
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Bookkeeping", "Учёт", "记账")
        BarTextAction {
            objectName: "bookPermSave"
            text: AppLocalizations.pick("Save", "Сохранить", "保存")
            onTapped: PageNav.closePage(page, page.edited)
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: card.height + 32
        clip: true
        CardColumn {
            id: card
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            cardColor: page.cardColor
            Repeater {
                model: [
                    { key: "addExpense", approve: "approveExpense", label: AppLocalizations.pick("Expense", "Расход", "支出") },
                    { key: "addIncome", approve: "approveIncome", label: AppLocalizations.pick("Income", "Доход", "收入") },
                    { key: "addTransfer", approve: "approveTransfer", label: AppLocalizations.pick("Transfer", "Перевод", "转账") },
                    { key: "addReimburse", approve: "", label: AppLocalizations.pick("Reimburse", "Возмещение", "报销") },
                    { key: "addAdvance", approve: "", label: AppLocalizations.pick("Advance", "Аванс", "请款") },
                    { key: "addCollect", approve: "", label: AppLocalizations.pick("Collect", "Взыскание", "要账") },
                    { key: "addPayment", approve: "", label: AppLocalizations.pick("Payment", "Платёж", "付款") }
                ]
                Item {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool on: page.edited[modelData.key] === true
                    readonly property bool approves: modelData.approve.length > 0 && page.edited[modelData.approve] === true
                    objectName: "bookPerm_" + modelData.key
                    width: card.width
                    height: 56
                    Rectangle {
                        visible: row.index > 0
                        x: 16
                        width: parent.width - 16
                        height: 1
                        color: VomaColors.hairline
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 4
                        spacing: 8
                        Text {
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            color: VomaColors.ink
                        }
                        Rectangle {
                            objectName: "approvalChip"
                            visible: row.modelData.approve.length > 0 && row.on
                            implicitWidth: chipText.implicitWidth + 20
                            implicitHeight: 28
                            radius: 14
                            color: row.approves ? Qt.rgba(VomaColors.accentInk.r, VomaColors.accentInk.g, VomaColors.accentInk.b, 0.14)
                                                : Qt.rgba(VomaColors.inkMuted.r, VomaColors.inkMuted.g, VomaColors.inkMuted.b, 0.08)
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: AppLocalizations.pick("Needs approval", "Нужно одобрение", "需审批")
                                textFormat: Text.PlainText
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                font.strikeout: !row.approves
                                color: row.approves ? VomaColors.accentInk : VomaColors.inkMuted
                            }
                            TapHandler { onTapped: page.flip(row.modelData.approve, !row.approves) }
                        }
                        Item { Layout.fillWidth: true }
                        VomaSwitch {
                            objectName: "bookPermSwitch"
                            value: row.on
                            onChanged: value => page.flip(row.modelData.key, value)
                        }
                    }
                }
            }
        }
    }
}
