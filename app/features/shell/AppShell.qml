import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Voma

// What fills the window: the first-run frame while there is no book, else the main
// window, wide (side rail and the four main pages side by side) or narrow (home
// page and a bottom bar whose items push full pages).
Item {
    id: shell
    required property PageStack navigator
    property bool shortcutsOn: true
    property int selected: 0
    property int lastRemoval: VomaScope.removalSerial
    property bool bookOpened: false
    readonly property bool wide: VomaTheme.isWideLayout(width)

    readonly property var destinations: [
        { key: "board", title: AppLocalizations.pick("Board", "Доска", "看板"), glyph: 0xEDBA },
        { key: "activity", title: AppLocalizations.pick("Activity", "Операции", "流水"), glyph: 0xEF40 },
        { key: "reports", title: AppLocalizations.pick("Reports", "Отчёты", "报表"), glyph: 0xEA5D },
        { key: "accounts", title: AppLocalizations.pick("Accounts", "Счета", "账户"), glyph: 0xEB75 },
        { key: "me", title: AppLocalizations.pick("Me", "Ещё", "我的"), glyph: 0xEB4D }
    ]
    readonly property string composeLabel: AppLocalizations.pick("Add", "Запись", "记一笔")
    readonly property int composeGlyph: 0xEB0B

    // The settings hub: a panel over the wide window, a full page on the narrow one.
    function openMe() {
        return PageNav.openPanelPage(shell, meComponent, { canGoBack: true })
    }
    // The entry sheet: a new entry (optionally on one account, or a document
    // application), or an existing one; promises settled when the sheet closes
    // (for an edit, true when the entry was deleted there).
    // While AI bookkeeping is on, a new plain entry starts in the AI session.
    function openCompose(accountId, apply) {
        if (!accountId && !apply && aiEntry.enabled)
            return composeLauncher.openAiSession()
        return composeLauncher.openCompose(accountId, apply)
    }
    AiSettingsModel { id: aiEntry }
    function openEditTx(id) { return composeLauncher.openEditTx(id) }
    function navDesktop(index) { if (selected !== index) selected = index }
    function navMobile(index) {
        if (index === 0) navigator.pushPage(ledgerPageComponent, { canGoBack: true })
        else if (index === 1) navigator.pushPage(reportsComponent, { canGoBack: true })
        else if (index === 2) navigator.pushPage(accountsComponent, { canGoBack: true })
        else if (index === 3) navigator.pushPage(meComponent, { canGoBack: true })
    }
    Component.onCompleted: {
        forceActiveFocus()
        ShareIntake.start()
    }
    function navigate(index) { if (wide) navDesktop(index); else navMobile(index) }
    function handleKey(event) {
        if (!shortcutsOn || navigator.depth > 1) return
        const action = ShellRules.shortcut(event.key, event.modifiers)
        if (action < 0) return
        event.accepted = true
        if (action === 100) openCompose(); else navigate(action)
    }

    // Files handed over by the host wait in the incoming queue for an entry sheet
    // of their book; with none open, one opens to take them. Where the intake
    // cannot go on by itself, its notice stays until the user acts: its action,
    // like the pending badge, continues with the waiting files. A newer notice of
    // the intake takes the place of the one before.
    property int shareNoticeId: -1
    Connections {
        target: ShareIntake
        // The intake chose the entry sheet, even while AI entry is on.
        function onEditorWanted() { if (shell.bookOpened) composeLauncher.openCompose() }
        function onBookChoiceWanted(bookIds) { shareBookDialog.ask(bookIds) }
        function onPendingDialogWanted() { pendingShareDialog.openWith() }
        function onEmptyBatchWanted(word) { shareEmptyBatchDialog.ask(word) }
        function onNotice(word) {
            if (shell.shareNoticeId >= 0) VomaNotice.remove(shell.shareNoticeId)
            shell.shareNoticeId = VomaNotice.showWithAction(
                        shell.shareNoticeText(word), word === "retry" ? "failure" : "info",
                        AppLocalizations.pick("Pending attachments", "Ожидающие вложения", "待处理附件"))
        }
    }
    Connections {
        target: VomaNotice
        function onActionTriggered(id) {
            if (id !== shell.shareNoticeId) return
            shell.shareNoticeId = -1
            ShareIntake.retry()
        }
    }
    function shareNoticeText(word) {
        switch (word) {
        case "noLedgers": return AppLocalizations.pick("No ledgers yet", "Книг пока нет", "还没有账本")
        case "viewers": return AppLocalizations.pick("Viewers cannot record transactions",
                                                     "Наблюдатели не могут добавлять записи", "查看者不能记账")
        case "retained": return AppLocalizations.pick("Attachments kept. Continue when ready.",
                                                      "Вложения сохранены. Продолжите, когда будете готовы.",
                                                      "附件已保留，准备好后继续。")
        case "tooLarge": return AppLocalizations.pick("File is too large", "Файл слишком большой", "文件过大")
        case "unreadable": return AppLocalizations.pick("Can't open this file", "Не удаётся открыть файл", "无法打开此文件")
        case "noAccounts": return AppLocalizations.pick(
            "Accounts are grouped by type. Choose New account to select a type and enter details. Edit or remove existing accounts individually.",
            "Счета сгруппированы по типам. Выберите «Новый счёт», чтобы указать тип и данные. Существующие счета меняются и удаляются по одному.",
            "账户按类型分组。选择“新建账户”来选择类型并填写信息。已有账户可逐个编辑或删除。")
        default: return AppLocalizations.pick("Could not receive attachments. Retry; source files are kept.",
                                              "Не удалось принять вложения. Повторите; исходные файлы сохранены.",
                                              "接收附件失败，请重试；原文件未被移除")
        }
    }

    ComposeLauncher {
        id: composeLauncher
        host: shell
    }

    Component {
        id: ledgerPageComponent
        LedgerPage {}
    }

    Component {
        id: meComponent
        MePage {
            id: me
            onBackRequested: PageNav.closePage(me)
        }
    }
    Component {
        id: reportsComponent
        ReportsPage { objectName: "reportsPage" }
    }
    Component {
        id: accountsComponent
        AccountsPage {}
    }

    // The current book is opened only after the first frame has been drawn.
    Connections {
        target: shell.Window.window
        enabled: !shell.bookOpened
        function onFrameSwapped() {
            shell.bookOpened = true
            VomaScope.finishOpeningBook()
        }
    }
    // A book wiped from the device closes every page above the shell.
    onLastRemovalChanged: Qt.callLater(() => PageNav.popToHome(shell))

    // Shortcuts act while focus is in the shell's own content, not in a page above it.
    Keys.onPressed: event => handleKey(event)
    // Back from behind the unlock or recovery page: the shortcuts act again.
    onShortcutsOnChanged: if (shortcutsOn && navigator.depth === 1) forceActiveFocus()
    Connections {
        target: shell.navigator
        function onDepthChanged() { if (shell.navigator.depth === 1) shell.forceActiveFocus() }
    }

    OnboardingFrame {
        anchors.fill: parent
        visible: !VomaScope.hasBook
        // The shell replaces the wizard as soon as the catalog holds a book.
        page: CreateBookPage {
            objectName: "firstRunWizard"
            firstRun: true
            canGoBack: false
        }
    }
    // The create-book wizard over the dimmed window (a panel when wide, else a page).
    function openCreateBook() {
        return PageNav.openPanelPage(shell, Qt.createComponent("qrc:/Voma/features/book/CreateBookPage.qml"),
                                     { canGoBack: true }, true)
    }

    // Once a first book exists the app lock is offered, once per run; the wizard
    // stays while the lock goes on, whatever else changes, and ends unseen where
    // no hardware key can be used.
    readonly property bool withoutBook: VomaScope.attached && !VomaScope.hasBook
    property bool firstRunSeen: false
    onWithoutBookChanged: if (withoutBook) firstRunSeen = true
    property bool lockWizardDone: false
    property bool lockWizardPinned: false
    readonly property bool lockWizardShown: VomaScope.hasBook
        && (lockWizardPinned || (firstRunSeen && !lockWizardDone && lockWizard.wanted))
    LockWizardModel {
        id: lockWizard
        Component.onCompleted: if (shell.withoutBook) shell.firstRunSeen = true
    }
    Loader {
        anchors.fill: parent
        active: shell.lockWizardShown
        sourceComponent: OnboardingFrame {
            page: AppLockEnablePage {
                objectName: "lockWizard"
                onboarding: true
                canGoBack: false
                onStarted: shell.lockWizardPinned = true
                onDone: {
                    shell.lockWizardDone = true
                    shell.lockWizardPinned = false
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: VomaScope.hasBook && !shell.lockWizardShown
        sourceComponent: shell.wide ? wideLayout : narrowLayout
    }

    component ComposeButton: Rectangle {
        id: button
        objectName: "composeButton"
        property bool wideForm: false
        signal tapped
        implicitHeight: 46
        implicitWidth: 46
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#E8B86A" }
            GradientStop { position: 0.48; color: "#C8924A" }
            GradientStop { position: 1; color: "#9A6528" }
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(shell.composeGlyph)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#1A1408"
            }
            Text {
                objectName: "composeLabel"
                textFormat: Text.PlainText
                visible: button.wideForm
                anchors.verticalCenter: parent.verticalCenter
                text: shell.composeLabel
                font.family: VomaFonts.family
                font.weight: Font.DemiBold
                font.pixelSize: 15
                color: "#1A1408"
            }
        }
        VomaToolTip {
            visible: hover.hovered
            text: shell.composeLabel
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.tapped() }
    }

    component NavItem: Item {
        id: item
        property var destination
        objectName: "nav_" + destination.key
        property bool selected: false
        property bool labelShown: true
        signal tapped
        implicitHeight: column.implicitHeight + 12
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: item.selected ? Qt.rgba(0x9A / 255, 0x65 / 255, 0x28 / 255, 0.12) : "transparent"
        }
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 4
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: String.fromCodePoint(item.destination.glyph)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 24
                color: item.selected ? "#9A6528" : VomaColors.inkMuted
            }
            Text {
                objectName: "navLabel"
                textFormat: Text.PlainText
                visible: item.labelShown
                anchors.horizontalCenter: parent.horizontalCenter
                text: item.destination.title
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: item.selected ? "#9A6528" : VomaColors.inkMuted
            }
        }
        TapHandler { onTapped: item.tapped() }
    }

    Component {
        id: wideLayout
        RowLayout {
            spacing: 0
            RailControl { id: rail }
            Rectangle {
                id: railPanel
                Layout.fillHeight: true
                Layout.preferredWidth: rail.widthOpen ? 256 : 88
                Behavior on Layout.preferredWidth {
                    enabled: !VomaTheme.reducedMotion
                    NumberAnimation {
                        duration: 360
                        easing.type: Easing.InOutCubic
                        onRunningChanged: if (!running) rail.widthAnimationEnded()
                    }
                }
                onWidthChanged: if (VomaTheme.reducedMotion) rail.widthAnimationEnded()
                color: VomaColors.card
                clip: true
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RailBookBlock {
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        Layout.fillWidth: true
                        labelsShown: rail.labelsShown
                        widthOpen: rail.widthOpen
                        host: shell
                    }
                    ComposeButton {
                        Layout.bottomMargin: 16
                        Layout.fillWidth: rail.labelsShown
                        Layout.alignment: Qt.AlignHCenter
                        wideForm: rail.labelsShown
                        onTapped: shell.openCompose()
                    }
                    Repeater {
                        model: 4
                        NavItem {
                            required property int index
                            Layout.fillWidth: true
                            destination: shell.destinations[index]
                            selected: Math.max(0, Math.min(3, shell.selected)) === index
                            labelShown: rail.labelsShown
                            onTapped: shell.navDesktop(index)
                        }
                    }
                    Item { Layout.fillHeight: true }
                    // The fold row: the glyph, and its text while the labels show.
                    Item {
                        id: fold
                        objectName: "railFold"
                        readonly property string label: rail.labelsShown
                                                        ? AppLocalizations.pick("Collapse menu", "Свернуть меню", "收起菜单")
                                                        : AppLocalizations.pick("Expand menu", "Развернуть меню", "展开菜单")
                        Layout.fillWidth: true
                        Layout.preferredHeight: 56
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: rail.widthOpen ? 16 : (parent.width - width) / 2
                            spacing: 12
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: String.fromCodePoint(rail.labelsShown ? 0xF007 : 0xEADA)
                                font.family: VomaFonts.outlineIcons
                                font.pixelSize: 24
                                color: VomaColors.inkMuted
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: rail.labelsShown
                                anchors.verticalCenter: parent.verticalCenter
                                text: fold.label
                                font.family: VomaFonts.family
                                font.pixelSize: 14
                                color: VomaColors.inkMuted
                            }
                        }
                        VomaToolTip {
                            visible: foldHover.hovered
                            text: fold.label
                        }
                        HoverHandler { id: foldHover }
                        TapHandler { onTapped: rail.toggle() }
                    }
                    RailProfile {
                        Layout.fillWidth: true
                        labelsShown: rail.labelsShown
                        widthOpen: rail.widthOpen
                        onTapped: shell.openMe()
                    }
                }
            }
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: VomaColors.hairline
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: Math.max(0, Math.min(3, shell.selected))
                HomePage { objectName: "homePage" }
                LedgerPage {}
                ReportsPage { objectName: "reportsPage" }
                AccountsPage {}
            }
        }
    }

    Component {
        id: narrowLayout
        ColumnLayout {
            spacing: 0
            HomePage {
                objectName: "homePage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                showHeader: true
                host: shell
            }
            Rectangle {
                id: bar
                Layout.fillWidth: true
                Layout.preferredHeight: cells.implicitHeight + 12
                color: VomaColors.card
                radius: 20
                // Only the top corners are rounded.
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 20
                    color: parent.color
                }
                RowLayout {
                    id: cells
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    spacing: 0
                    NavItem {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        destination: shell.destinations[1]
                        onTapped: shell.navMobile(0)
                    }
                    NavItem {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        destination: shell.destinations[2]
                        onTapped: shell.navMobile(1)
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        ComposeButton {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: -10
                        }
                        // The button is raised by 10 px; its label lines up with the other labels.
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 34
                            text: shell.composeLabel
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            lineHeight: 1.25
                            color: VomaColors.inkMuted
                        }
                        TapHandler { onTapped: shell.openCompose() }
                    }
                    NavItem {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        destination: shell.destinations[3]
                        onTapped: shell.navMobile(2)
                    }
                    NavItem {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        destination: shell.destinations[4]
                        onTapped: shell.navMobile(3)
                    }
                }
            }
        }
    }

    // Incoming files held for this book; a press continues serving them.
    SharePendingBadge {
        z: 10
        visible: VomaScope.hasBook && (count > 0 || receiving)
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 100
        onPressed: ShareIntake.retry()
    }
    PendingShareDialog { id: pendingShareDialog }
    ShareBookDialog {
        id: shareBookDialog
        onAnswer: choice => ShareIntake.answerBookChoice(choice)
    }
    ShareEmptyBatchDialog {
        id: shareEmptyBatchDialog
        onAnswer: discard => ShareIntake.answerEmptyBatch(discard)
    }
}
