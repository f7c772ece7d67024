import QtQuick
import QtQuick.Controls
import Voma

// The accounts of the open book by type, each with its balance, under the
// net-worth card. Accounts of merchants are grouped by merchant with a group sum.
// Search looks through account and merchant names; manage mode shows hidden
// accounts, opens the editor from a name and reorders rows and groups by their grips.
Rectangle {
    id: page
    objectName: "accountsPage"
    property bool canGoBack: false
    readonly property string title: AppLocalizations.pick("Accounts", "Счета", "账户")
    property bool searching: false
    property bool managing: false
    // Open or closed merchant groups by key; forgotten when a search starts or ends.
    property var openGroups: ({})
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property real rowHeight: 60

    AccountsPageModel {
        id: accounts
        objectName: "accountsModel"
        localeName: AppLocalizations.localeName
        query: page.searching ? search.text : ""
        managing: page.managing
    }
    readonly property bool filtering: accounts.filtering
    onFilteringChanged: openGroups = ({})

    function setSearching(on) {
        search.text = ""
        searching = on
        if (on) search.forceActiveFocus()
    }
    function newAccount() {
        PageNav.openPanelPage(page, typePage, { canGoBack: true })
    }
    function openAccount(id) {
        PageNav.navigatorOf(page).pushPage(ledgerPage, { accountId: id, canGoBack: true })
    }
    function editAccount(id) {
        PageNav.openPanelPage(page, editorPage, { canGoBack: true, accountId: id })
    }
    function groupOpen(key) {
        return openGroups[key] !== undefined ? openGroups[key] : accounts.filtering
    }
    function toggleGroup(key) {
        const next = Object.assign({}, openGroups)
        next[key] = !groupOpen(key)
        openGroups = next
    }
    function dropIndex(from, offset, step, count) {
        return Math.max(0, Math.min(count - 1, from + Math.round(offset / step)))
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.title
        titleItem: search
        BarIconButton {
            objectName: "accountsSearchButton"
            visible: accounts.hasAccounts
            glyph: page.searching ? 0xEB55 : 0xEB1C
            tip: page.searching ? AppLocalizations.pick("Cancel", "Отмена", "取消")
                                : AppLocalizations.pick("Search merchants or accounts", "Поиск контрагентов или счетов", "搜索商客或账户")
            onTapped: page.setSearching(!page.searching)
        }
        BarIconButton {
            objectName: "accountsManageButton"
            visible: accounts.hasAccounts
            glyph: page.managing ? 0xEA5E : 0xEA03
            tip: page.managing ? AppLocalizations.pick("Save", "Готово", "完成")
                               : AppLocalizations.pick("Manage accounts", "Управление счетами", "管理账户")
            onTapped: page.managing = !page.managing
        }
        BarIconButton {
            objectName: "newAccountButton"
            glyph: 0xEB0B
            tip: AppLocalizations.pick("New account", "Новый счёт", "新建账户")
            onTapped: page.newAccount()
        }
    }
    TextField {
        id: search
        objectName: "accountsSearch"
        visible: page.searching
        placeholderText: AppLocalizations.pick("Search merchants or accounts", "Поиск контрагентов или счетов", "搜索商客或账户")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
        placeholderTextColor: VomaColors.inkMuted
        background: Item {}
        inputMethodHints: Qt.ImhNoPredictiveText
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: body.height + 32
        clip: true
        Column {
            id: body
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 10
            AccountsNetWorthCard {
                objectName: "accountsNetWorth"
                visible: accounts.seesBalance && !accounts.filtering
                width: body.width
                figures: accounts.netWorth
                baseCurrency: accounts.baseCurrency
                cardColor: page.cardColor
            }
            Text {
                objectName: "accountsEmpty"
                visible: accounts.sections.length === 0
                width: body.width
                topPadding: 12
                wrapMode: Text.Wrap
                text: accounts.emptyText
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            Repeater {
                model: accounts.sections
                Column {
                    id: section
                    required property var modelData
                    objectName: "accountSection_" + modelData.type
                    width: body.width
                    spacing: 8
                    Text {
                        leftPadding: 4
                        topPadding: 6
                        text: section.modelData.title
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                    Rectangle {
                        visible: !section.modelData.merchant
                        width: body.width
                        height: typeRows.height
                        radius: VomaTheme.radius
                        color: page.cardColor
                        Column {
                            id: typeRows
                            width: parent.width
                            Repeater {
                                model: section.modelData.merchant ? [] : section.modelData.rows
                                AccountRow {
                                    required property var modelData
                                    required property int index
                                    width: typeRows.width
                                    height: page.rowHeight
                                    account: modelData
                                    row: index
                                    count: section.modelData.rows.length
                                    iconSize: 28
                                    strongRule: true
                                    managing: page.managing
                                    seesBalance: accounts.seesBalance
                                    baseCurrency: accounts.baseCurrency
                                    cardColor: page.cardColor
                                    onOpened: page.openAccount(modelData.id)
                                    onEdited: page.editAccount(modelData.id)
                                    onDropped: (from, offset) => {
                                        const to = page.dropIndex(from, offset, page.rowHeight, count)
                                        if (to !== from)
                                            accounts.reorderAccounts(section.modelData.rows.map(r => r.id), from, to)
                                    }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: section.modelData.merchant ? section.modelData.groups : []
                        MerchantGroupCard {
                            id: groupCard
                            required property var modelData
                            required property int index
                            width: body.width
                            group: modelData
                            row: index
                            open: page.groupOpen(modelData.key)
                            managing: page.managing
                            seesBalance: accounts.seesBalance
                            baseCurrency: accounts.baseCurrency
                            cardColor: page.cardColor
                            rowHeight: page.rowHeight
                            onToggled: page.toggleGroup(modelData.key)
                            onOpenedAccount: id => page.openAccount(id)
                            onEditedAccount: id => page.editAccount(id)
                            onRowDropped: (from, offset) => {
                                const to = page.dropIndex(from, offset, page.rowHeight, modelData.rows.length)
                                if (to !== from) accounts.reorderAccounts(modelData.rows.map(r => r.id), from, to)
                            }
                            onGroupDropped: (from, offset) => {
                                const groups = section.modelData.groups
                                const to = page.dropIndex(from, offset, groupCard.height + 8, groups.length)
                                if (to !== from)
                                    accounts.reorderGroups(section.modelData.type, groups.map(g => g.merchantId), from, to)
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: typePage
        AccountTypePage {}
    }
    Component {
        id: editorPage
        AccountEditorPage {}
    }
    Component {
        id: ledgerPage
        LedgerPage {}
    }
}
