import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The ledger: the whole book's entries, or one account's, in blocks by period or
// by group, with a search in the top bar and the six groupings along the bottom.
// On a wide window a picked entry opens in a side pane that can be resized; on a
// narrow one it opens as a page. An entry can be located: its block opens, the
// list scrolls to it and it flashes.
Rectangle {
    id: page
    objectName: "ledgerPage"
    property string accountId: ""
    property string locateTxId: ""
    property bool canGoBack: false

    readonly property bool wide: VomaTheme.isWideLayout(Window.width > 0 ? Window.width : width)
    property string pickedId: ""
    property string paneTxId: ""
    property int revealSeq: 0
    property real splitFraction: LedgerRules.splitFraction()
    property bool dragging: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true

    color: inPanel ? "transparent" : VomaColors.canvas

    LedgerListModel {
        id: ledger
        objectName: "ledgerModel"
        accountId: page.accountId
        locale: AppLocalizations.localeName
        onSummaryChanged: page.checkPicked()
    }

    // ---- picking, locating ----------------------------------------------------------
    // The pane keeps its entry only while the window is wide and the entry exists.
    function checkPicked() {
        if (pickedId.length > 0 && (!wide || !ledger.hasTx(pickedId))) pickedId = ""
    }
    onWideChanged: checkPicked()
    function pick(txId) {
        pickedId = pickedId === txId ? "" : txId
        if (pickedId.length > 0) paneTxId = pickedId
    }
    function closePane() { pickedId = "" }

    // The badge's sheet lists the entry's files as they were at the tap.
    function openFiles(txId) {
        badgeFiles.txId = txId
        AttachmentRoutes.showSaved(page, badgeFiles.bookId, badgeFiles.files, "")
        badgeFiles.txId = ""
    }
    TxDetailModel {
        id: badgeFiles
        locale: AppLocalizations.localeName
    }

    function openTx(txId) {
        if (wide) {
            pick(txId)
            return
        }
        const navigator = PageNav.navigatorOf(page)
        if (!navigator) return
        navigator.pushPage(detailPage, { txId: txId, accountId: page.accountId, canLocate: true })
            .then(result => {
                if (result && result.txId && page.visible) page.locateTx(result.txId, result.accountId)
            })
    }

    function locateTx(txId, accountId) {
        if (!accountId || !page.visible) return
        if (accountId === page.accountId) {
            reveal(txId)
            return
        }
        const navigator = PageNav.navigatorOf(page)
        // The component by its file: a page cannot name its own type inside itself.
        if (navigator) navigator.pushPage(Qt.createComponent("LedgerPage.qml"),
                                          { accountId: accountId, locateTxId: txId, canGoBack: true })
    }

    Component {
        id: timer
        Timer {}
    }
    // Runs the step after a wait, unless a newer locate started or the page went away.
    function after(ms, ticket, step) {
        const t = timer.createObject(page, { interval: Math.max(1, ms) })
        t.triggered.connect(() => {
            t.destroy()
            if (ticket === page.revealSeq) step()
        })
        t.start()
    }
    function reveal(txId) {
        const ticket = ++revealSeq
        // Search goes off but keeps its text, which comes back when it is turned on.
        const plan = ledger.prepareReveal(txId)
        const settle = plan.wasOpen || plan.lazy ? 16 : LedgerRules.expansionMillis(Window.height)
        after(16, ticket, () => after(settle, ticket, () => {
            const row = ledger.rowOfTx(txId)
            if (row >= 0) scrollToRow(row)
            after(row >= 0 ? 280 : 1, ticket, () => {
                ledger.flashId = txId
                after(1600, ticket, () => {
                    if (ledger.flashId === txId) ledger.flashId = ""
                    if (ledger.locatedId === txId) ledger.locatedId = ""
                })
            })
        }))
    }
    function scrollToRow(row) {
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Beginning)
        const item = list.itemAtIndex(row)
        const height = item ? item.height : 0
        const target = Math.max(list.originY - list.topMargin,
                                Math.min(list.contentY - 0.22 * (list.height - height),
                                         list.originY + list.contentHeight - list.height))
        list.contentY = from
        scroll.to = target
        scroll.restart()
    }
    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 280
        easing.type: Easing.OutCubic
    }
    Component.onCompleted: {
        if (locateTxId.length > 0) {
            const ticket = revealSeq
            after(16, ticket, () => page.reveal(page.locateTxId))
        }
    }
    Component.onDestruction: ++revealSeq

    Component {
        id: detailPage
        TxDetailPage {
            id: detail
            onBackRequested: PageNav.closePage(detail)
            onLocateRequested: accountId => page.locateTx(detail.txId, accountId)
        }
    }

    // ---- delete --------------------------------------------------------------------
    property var deleteRow: null
    function askDelete(rowItem) {
        deleteRow = rowItem
        confirm.txId = rowItem.txId
        confirm.open()
    }
    VomaConfirmDialog {
        id: confirm
        objectName: "deleteDialog"
        property string txId: ""
        property bool confirmed: false
        title: AppLocalizations.pick("Delete entry", "Удалить запись", "删除流水")
        text: AppLocalizations.pick("Delete this entry?", "Удалить эту запись?", "删除这笔流水？")
        confirmText: AppLocalizations.pick("Delete entry", "Удалить запись", "删除流水")
        destructive: true
        cancelButton.objectName: "deleteCancel"
        confirmButton.objectName: "deleteConfirm"
        onOpened: confirmed = false
        onAccepted: {
            confirmed = true
            ledger.deleteTx(txId)
        }
        onClosed: {
            if (!confirmed && page.deleteRow) page.deleteRow.restore()
            page.deleteRow = null
        }
    }

    // ---- top bar -------------------------------------------------------------------
    VomaAppBar {
        id: topBar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: ledger.accountFound ? ledger.accountTitle : AppLocalizations.pick("All activity", "Все операции", "全部流水")
        titleItem: search
        readonly property string hint: AppLocalizations.pick(
            "Search note, category, account, or amount. Separate terms with spaces",
            "Поиск по заметке, категории, счёту или сумме. Несколько условий через пробел",
            "搜索备注、分类、账户或金额，空格分开多个条件")
        BarButton {
            objectName: "ledgerSearchButton"
            text: String.fromCodePoint(ledger.searching ? 0xEB55 : 0xEB1C)
            tip: ledger.searching ? AppLocalizations.pick("Cancel", "Отмена", "取消") : topBar.hint
            onTapped: {
                if (ledger.searching) search.text = ""
                ledger.searching = !ledger.searching
                if (ledger.searching) {
                    search.text = ledger.searchText
                    search.forceActiveFocus()
                }
            }
        }
        BarButton {
            objectName: "ledgerExportButton"
            visible: !ledger.searching
            text: String.fromCodePoint(0xEEF8)
            tip: AppLocalizations.pick("Export ledger", "Экспорт книги", "导出账本")
            onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/export/BookExportPage.qml"),
                                            { canGoBack: true })
        }
        BarButton {
            text: String.fromCodePoint(0xEB0B)
            tip: AppLocalizations.pick("Add", "Запись", "记一笔")
            onTapped: ComposeRoutes.openCompose(page.accountId || undefined)
        }
    }
    TextField {
        id: search
        objectName: "ledgerSearch"
        visible: ledger.searching
        placeholderText: topBar.hint
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
        placeholderTextColor: VomaColors.inkMuted
        background: Item {}
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: ledger.searchText = text
    }
    component BarButton: Text {
        id: button
        property string tip
        signal tapped
        width: 40
        height: 40
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 22
        color: VomaColors.ink
        VomaToolTip {
            visible: hover.hovered && button.tip.length > 0
            text: button.tip
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.tapped() }
    }

    // ---- body: the list and the side pane ---------------------------------------------
    Item {
        id: body
        anchors.top: topBar.bottom
        anchors.bottom: filters.top
        width: parent.width
        readonly property real paneFull: LedgerRules.paneWidth(width, page.splitFraction)
        property real paneShare: page.wide && page.pickedId.length > 0 ? 1 : 0
        Behavior on paneShare {
            enabled: !VomaTheme.reducedMotion
            NumberAnimation {
                duration: 220
                easing.type: Easing.OutCubic
                onRunningChanged: if (!running && body.paneShare === 0 && page.pickedId.length === 0) page.paneTxId = ""
            }
        }
        onPaneShareChanged: if (paneShare === 0 && VomaTheme.reducedMotion) page.paneTxId = ""
        readonly property real paneShown: page.wide ? paneFull * paneShare : 0

        ListView {
            id: list
            objectName: "ledgerList"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width - body.paneShown
            clip: true
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: ledger
            cacheBuffer: 600
            // A block opened or closed by its head grows down from under it or
            // shrinks back into it: its rows fade in or out while the rows below
            // move. Other changes (a search, a posted entry) come at once.
            property bool growing: false
            readonly property int growMillis: LedgerRules.expansionMillis(page.Window.height)
            function toggleGrowing(key) {
                growing = !VomaTheme.reducedMotion
                growEnd.restart()
                ledger.toggleBlock(key)
            }
            Timer {
                id: growEnd
                interval: list.growMillis + 50
                onTriggered: list.growing = false
            }
            remove: Transition {
                enabled: list.growing
                NumberAnimation { property: "opacity"; to: 0; duration: list.growMillis; easing.type: Easing.OutCubic }
            }
            displaced: Transition {
                enabled: list.growing
                NumberAnimation { property: "y"; duration: list.growMillis; easing.type: Easing.OutCubic }
            }
            header: Item {
                width: list.width
                height: summary.implicitHeight + 20
                LedgerSummaryCard {
                    id: summary
                    x: 12
                    y: 8
                    width: parent.width - 24
                    accountMode: ledger.accountFound
                    canSeeBalance: ledger.canSeeBalance
                    label: ledger.accountFound ? AppLocalizations.pick("Balance", "Итог", "结余")
                                               : ledger.restrictedView ? AppLocalizations.pick("Visible balance", "Видимый остаток", "可见结余")
                                                                       : AppLocalizations.pick("Balance", "Итог", "结余")
                    readonly property int decimals: Money.currencyDecimals(ledger.accountCurrency)
                    readonly property real net: ledger.accountFound ? ledger.balance : ledger.income - ledger.expense
                    balanceSign: net > 0 ? 1 : net < 0 ? -1 : 0
                    balanceText: (ledger.accountFound && ledger.accountCurrency !== ledger.baseCurrency ? ledger.accountCurrency + " " : "")
                                 + Money.formatPlainMoney(net, AppLocalizations.localeName, ledger.accountFound ? decimals : 2)
                    incomeText: Money.formatPlainMoney(ledger.income, AppLocalizations.localeName, ledger.accountFound ? decimals : 2)
                    expenseText: Money.formatPlainMoney(ledger.expense, AppLocalizations.localeName, ledger.accountFound ? decimals : 2)
                }
            }
            footer: Item {
                width: list.width
                height: ledger.blockCount === 0 && list.count === 0 ? Math.max(120, list.height - list.headerItem.height) : 24
                Text {
                    textFormat: Text.PlainText
                    objectName: "ledgerEmpty"
                    anchors.centerIn: parent
                    visible: ledger.blockCount === 0 && list.count === 0
                    text: ledger.scopeEmpty && ledger.searchText.trim().length === 0
                          ? AppLocalizations.pick("No entries yet", "Записей пока нет", "还没有流水")
                          : AppLocalizations.pick("No matching entries", "Нет подходящих записей", "没有匹配的流水")
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.inkMuted
                }
            }
            delegate: Loader {
                id: line
                required property int index
                required property string kind
                required property string rowKey
                required property string blockKey
                required property bool expanded
                required property bool last
                required property bool divided
                required property string txId
                required property var head
                required property var tx
                required property string dayText
                required property bool canDelete
                required property bool flash
                width: ListView.view.width
                // A row of a block opening fades in where the list lays it out. An
                // add transition of the list kept each row where its first height
                // put it, before its lines had settled: every third line under the
                // next row until the next rebuild.
                Component.onCompleted: if (list.growing) fadeIn.start()
                NumberAnimation {
                    id: fadeIn
                    target: line
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: list.growMillis
                    easing.type: Easing.OutCubic
                }
                sourceComponent: kind === "head" ? headRow : kind === "day" ? dayRow : kind === "tx" ? txRow : openingRow
                Component {
                    id: headRow
                    Item {
                        implicitHeight: bar.implicitHeight + (line.last ? 8 : 0)
                        LedgerHead {
                            id: bar
                            objectName: "head-" + line.blockKey
                            width: parent.width
                            height: implicitHeight
                            head: line.head
                            expanded: line.expanded
                            canSeeBalance: ledger.canSeeBalance
                            turnMillis: LedgerRules.expansionMillis(page.Window.height)
                            onToggled: list.toggleGrowing(line.blockKey)
                        }
                    }
                }
                Component {
                    id: dayRow
                    Item {
                        implicitHeight: segment.height + (line.last ? 8 : 0)
                        CardSegment {
                            id: segment
                            width: parent.width
                            height: dayText.implicitHeight + 18
                            roundBottom: line.last
                            Text {
                                textFormat: Text.PlainText
                                id: dayText
                                x: 16
                                y: 14
                                text: line.dayText
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: VomaColors.ink
                            }
                        }
                    }
                }
                Component {
                    id: txRow
                    Item {
                        implicitHeight: segment.height + (line.last ? 8 : 0)
                        CardSegment {
                            id: segment
                            width: parent.width
                            height: entry.implicitHeight
                            roundBottom: line.last
                            TxRow {
                                id: entry
                                objectName: "row-" + line.txId
                                width: parent.width
                                height: implicitHeight
                                tx: line.tx
                                txId: line.txId
                                flash: line.flash
                                selected: page.wide && page.pickedId === line.txId
                                canDelete: line.canDelete
                                bottomRadius: line.last ? 20 : 0
                                bottomInset: line.last ? 8 : 0
                                onOpened: page.openTx(line.txId)
                                onDeleteAsked: page.askDelete(entry)
                                onFilesAsked: page.openFiles(line.txId)
                            }
                            Rectangle {
                                visible: line.divided
                                x: 16
                                width: parent.width - 32
                                height: 1
                                color: VomaColors.hairline
                            }
                        }
                    }
                }
                Component {
                    id: openingRow
                    Item {
                        implicitHeight: 56
                        CardSegment {
                            width: parent.width
                            height: 56
                            roundTop: true
                            roundBottom: true
                            Row {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 12
                                CategoryIcon {
                                    iconKey: (line.head && line.head.iconKey) || "coins"
                                    size: 28
                                    color: line.head && line.head.iconColor !== undefined
                                           ? "#" + (line.head.iconColor >>> 0).toString(16).padStart(8, "0") : VomaColors.inkMuted
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AppLocalizations.pick("Opening balance", "Начальный остаток", "期初余额")
                                    font.family: VomaFonts.family
                                    font.pixelSize: 14
                                    color: VomaColors.ink
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: (line.head && line.head.amount) || ""
                                font.family: VomaFonts.family
                                font.pixelSize: 16
                                font.weight: Font.Medium
                                color: VomaColors.ink
                            }
                        }
                    }
                }
            }
        }

        // The head of the open block under the top of the list stays pinned there
        // while the block is in view; the next block's head pushes it away.
        LedgerHead {
            id: pinnedHead
            objectName: "pinnedHead"
            property int revision: 0
            readonly property int topRow: list.count > 0 ? list.indexAt(16, list.contentY + 1) : -1
            readonly property var pin: revision >= 0 && topRow >= 0 ? ledger.pinAt(topRow) : ({})
            readonly property Item nextHead: pin.nextHeadRow !== undefined && pin.nextHeadRow >= 0
                                             ? list.itemAtIndex(pin.nextHeadRow) : null
            x: list.x
            y: list.y + (nextHead ? Math.min(0, nextHead.y - list.contentY - height) : 0)
            z: 1
            width: list.width
            height: implicitHeight
            visible: pin.blockKey !== undefined
            head: pin.head || ({})
            expanded: true
            canSeeBalance: ledger.canSeeBalance
            turnMillis: LedgerRules.expansionMillis(page.Window.height)
            onToggled: {
                const headRow = pin.headRow
                list.toggleGrowing(pin.blockKey)
                list.positionViewAtIndex(headRow, ListView.Beginning)
            }
            Connections {
                target: ledger
                function onDataChanged() { pinnedHead.revision++ }
                function onRowsInserted() { pinnedHead.revision++ }
                function onRowsRemoved() { pinnedHead.revision++ }
                function onModelReset() { pinnedHead.revision++ }
            }
        }

        // The side pane slides in from the right edge, laid out at its full width.
        Item {
            id: pane
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: body.paneShown
            clip: true
            visible: width > 0
            Rectangle {
                width: body.paneFull - 12
                height: parent.height - 20
                y: 8
                radius: 20
                color: VomaColors.card
                clip: true
                // Two slots take turns, so that another entry fades in over the one
                // shown, sliding up a little, while that one fades out.
                Item {
                    id: paneSlots
                    anchors.fill: parent
                    property var ids: ["", ""]
                    property int current: 0
                    function show(txId) {
                        const next = ids.slice()
                        if (txId.length === 0) {
                            ids = ["", ""]
                        } else if (ids[current] !== txId) {
                            if (ids[current].length > 0 && !VomaTheme.reducedMotion) current = 1 - current
                            next[current] = txId
                            ids = next
                        }
                    }
                    Component.onCompleted: show(page.paneTxId)
                    Connections {
                        target: page
                        function onPaneTxIdChanged() { paneSlots.show(page.paneTxId) }
                    }
                    Repeater {
                        model: 2
                        Loader {
                            id: slot
                            required property int index
                            readonly property bool shown: paneSlots.current === index
                            readonly property string txId: paneSlots.ids[index]
                            objectName: shown ? "ledgerPane" : "ledgerPaneLeaving"
                            width: paneSlots.width
                            height: paneSlots.height
                            z: shown ? 1 : 0
                            active: txId.length > 0
                            opacity: shown ? 1 : 0
                            transform: Translate { id: rise }
                            Behavior on opacity {
                                enabled: !VomaTheme.reducedMotion
                                NumberAnimation { duration: 220; easing.type: slot.shown ? Easing.OutCubic : Easing.InCubic }
                            }
                            NumberAnimation {
                                id: riseIn
                                target: rise
                                property: "y"
                                to: 0
                                duration: 220
                                easing.type: Easing.OutCubic
                            }
                            onShownChanged: {
                                if (!shown || VomaTheme.reducedMotion) return
                                riseIn.from = height * 0.03
                                riseIn.restart()
                            }
                            onOpacityChanged: {
                                if (shown || opacity > 0 || txId.length === 0) return
                                const next = paneSlots.ids.slice()
                                next[index] = ""
                                paneSlots.ids = next
                            }
                            sourceComponent: TxDetailPage {
                                txId: slot.txId
                                accountId: page.accountId
                                canLocate: true
                                closeable: true
                                onCloseRequested: page.closePane()
                                onLocateRequested: accountId => page.locateTx(txId, accountId)
                            }
                        }
                    }
                }
            }
        }

        // The split handle, left of the pane, only while an entry is picked.
        Item {
            id: handle
            objectName: "splitHandle"
            width: 12
            x: body.width - body.paneFull - width
            y: 8
            height: body.height - 20
            enabled: page.pickedId.length > 0 && page.wide
            opacity: enabled ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
            Rectangle {
                anchors.centerIn: parent
                width: 4
                radius: 2
                height: hover.hovered || page.dragging ? 56 : 40
                color: hover.hovered || page.dragging ? VomaColors.inkMuted : VomaColors.hairline
                Behavior on height { NumberAnimation { duration: 120 } }
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.SplitHCursor
            }
            DragHandler {
                id: splitDrag
                target: null
                yAxis.enabled: false
                property real last: 0
                onActiveChanged: {
                    page.dragging = active
                    last = 0
                }
                onTranslationChanged: {
                    const dx = translation.x - last
                    last = translation.x
                    page.splitFraction = LedgerRules.dragSplit(body.width, dx)
                }
            }
        }
    }

    LedgerFilterBar {
        id: filters
        anchors.bottom: parent.bottom
        width: parent.width
        group: ledger.group
        grain: ledger.grain
        onGrainAsked: grainSheet.open()
        onCategoryAsked: categorySheet.open()
        onGroupChosen: group => ledger.useGroup(group)
    }
    ChoiceSheet {
        id: grainSheet
        objectName: "grainSheet"
        choices: filters.grainLabels
        current: ledger.grain
        onChosen: index => { if (page.visible) ledger.useGrain(index) }
    }
    ChoiceSheet {
        id: categorySheet
        objectName: "categorySheet"
        choices: [AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类"),
                  AppLocalizations.pick("Level-2 category", "Категория 2 уровня", "二级分类")]
        current: ledger.group === 1 ? 0 : ledger.group === 2 ? 1 : -1
        onChosen: index => ledger.useGroup(index === 0 ? 1 : 2)
    }
}
