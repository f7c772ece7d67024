import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Creates a role of the open book, or edits, copies or deletes one. Changes stay
// on the page until "Save" or "Copy role"; a typed name is cut to its width when
// the field is left and on saving. A preset role's name and note show in the
// interface language while unchanged. With "Manage members and roles" on, the
// other rights are hidden and kept as they were.
Rectangle {
    id: page
    objectName: "roleEditPage"
    property bool canGoBack: true
    property string groupId: ""
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    RoleEditor {
        id: role
        objectName: "roleEditor"
        localeName: AppLocalizations.localeName
        groupId: page.groupId
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    Component.onCompleted: {
        nameField.text = role.shownName
        noteField.text = role.shownNote
    }
    function settleName() {
        const settled = role.settleName(nameField.text)
        if (settled !== nameField.text && settled.length > 0) {
            nameField.text = settled
            nameField.cursorPosition = settled.length
        }
    }
    function finish(done) {
        if (done && page.visible) PageNav.closePage(page)
    }
    function save() {
        page.settleName()
        page.finish(role.save(nameField.text, noteField.text))
    }
    function copy() {
        page.settleName()
        page.finish(role.copy(nameField.text, noteField.text))
    }
    function openScope(kind) {
        scopeSheet.kind = kind
        scopeSheet.current = kind === RoleEditor.View ? role.viewTxs : kind === RoleEditor.Edit ? role.editTxs : role.deleteTxs
        scopeSheet.open()
    }
    function openAccounts() {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/AccountScopePage.qml"),
                              { canGoBack: true, allAccounts: role.allAccounts, accountIds: role.accountIds })
            .then(scope => { if (scope && page.visible) role.setAccountScope(scope.all, scope.ids) })
    }
    function openBookkeeping() {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/BookPermPage.qml"),
                              { canGoBack: true, flags: role.bookFlags })
            .then(flags => { if (flags && page.visible) role.setBookFlags(flags) })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: role.missing ? "" : role.title
        BarTextAction {
            objectName: "roleSave"
            visible: !role.missing
            text: AppLocalizations.pick("Save", "Сохранить", "保存")
            onTapped: page.save()
        }
    }
    Flickable {
        visible: !role.missing
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            topPadding: 10
            spacing: 12
            VomaTextField {
                id: nameField
                objectName: "roleNameField"
                width: content.width
                label: AppLocalizations.pick("Role name", "Название роли", "角色名称")
                onTextEdited: role.typeName(text)
                onActiveFocusChanged: if (!activeFocus && page.visible) page.settleName()
                onAccepted: noteField.forceActiveFocus()
            }
            VomaTextField {
                id: noteField
                objectName: "roleNoteField"
                width: content.width
                label: AppLocalizations.pick("Note", "Заметка", "备注")
                hint: AppLocalizations.pick("Add a note", "Добавьте заметку", "添加备注")
                onTextEdited: role.typeNote(text)
            }
            CardColumn {
                width: content.width
                cardColor: page.cardColor
                VomaSwitchListTile {
                    objectName: "roleManageSwitch"
                    width: parent.width
                    title: AppLocalizations.pick("Manage members and roles", "Управление участниками и ролями", "管理成员与角色")
                    value: role.manageLedger
                    onChanged: value => role.manageLedger = value
                }
                Text {
                    objectName: "roleManageNote"
                    visible: role.manageLedger
                    width: parent.width
                    leftPadding: 16
                    rightPadding: 16
                    bottomPadding: 12
                    text: AppLocalizations.pick("Same as the book owner, except deleting the book. Every other permission is included.",
                                                "Как у владельца книги, кроме удаления книги. Все остальные права включены.",
                                                "与账本主人相同，只是不能删除账本。其他权限全部包含。")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            Column {
                objectName: "roleRights"
                visible: !role.manageLedger
                width: content.width
                spacing: 12
                CardColumn {
                    width: content.width
                    cardColor: page.cardColor
                    ValueRow {
                        objectName: "roleAccountScope"
                        title: AppLocalizations.pick("Account scope", "Доступные счета", "账户范围")
                        value: role.accountScope
                        onTapped: page.openAccounts()
                    }
                }
                CardColumn {
                    width: content.width
                    cardColor: page.cardColor
                    VomaSwitchListTile {
                        objectName: "roleBalanceSwitch"
                        width: parent.width
                        title: AppLocalizations.pick("View balances", "Видеть остатки", "查看余额")
                        value: role.viewBalance
                        onChanged: value => role.viewBalance = value
                    }
                }
                ScopeCard {
                    objectName: "roleViewScope"
                    kind: RoleEditor.View
                    title: AppLocalizations.pick("View transactions", "Просмотр записей", "查看流水")
                    scope: role.viewTxs
                }
                CardColumn {
                    width: content.width
                    cardColor: page.cardColor
                    ValueRow {
                        objectName: "roleBookkeeping"
                        title: AppLocalizations.pick("Bookkeeping", "Учёт", "记账")
                        subtitle: role.bookSummary
                        onTapped: page.openBookkeeping()
                    }
                }
                ScopeCard {
                    objectName: "roleEditScope"
                    kind: RoleEditor.Edit
                    title: AppLocalizations.pick("Edit permission", "Право изменения", "编辑权限")
                    scope: role.editTxs
                }
                ScopeCard {
                    objectName: "roleDeleteScope"
                    kind: RoleEditor.Delete
                    title: AppLocalizations.pick("Delete permission", "Право удаления", "删除权限")
                    scope: role.deleteTxs
                }
            }
            RowLayout {
                visible: !role.creating
                width: content.width
                Text {
                    objectName: "roleDelete"
                    text: AppLocalizations.pick("Delete role", "Удалить роль", "删除角色")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.error
                    padding: 8
                    TapHandler { onTapped: page.finish(role.remove()) }
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "roleCopy"
                    implicitWidth: copyText.implicitWidth + 32
                    implicitHeight: 40
                    radius: 20
                    color: "transparent"
                    border.color: VomaColors.hairline
                    Text {
                        id: copyText
                        anchors.centerIn: parent
                        text: AppLocalizations.pick("Copy role", "Копировать роль", "复制角色")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    TapHandler { onTapped: page.copy() }
                }
            }
        }
    }

    component ValueRow: Item {
        id: row
        property string title
        property string subtitle
        property string value
        signal tapped
        width: parent ? parent.width : 0
        height: Math.max(56, texts.implicitHeight + 24)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 8
            Column {
                id: texts
                Layout.fillWidth: true
                spacing: 2
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    color: VomaColors.ink
                }
                Text {
                    objectName: "rowSubtitle"
                    visible: text.length > 0
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            Text {
                objectName: "rowValue"
                visible: text.length > 0
                Layout.maximumWidth: 220
                text: row.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            VomaListChevron {}
        }
        TapHandler { onTapped: row.tapped() }
    }

    component ScopeCard: CardColumn {
        id: card
        property int kind
        property string title
        property int scope
        width: content.width
        cardColor: page.cardColor
        ValueRow {
            title: card.title
            // Read again when the language changes.
            value: role.localeName, role.scopeText(card.kind, card.scope)
            onTapped: page.openScope(card.kind)
        }
    }

    ChoiceSheet {
        id: scopeSheet
        objectName: "roleScopeSheet"
        property int kind: RoleEditor.View
        choices: role.localeName, [role.scopeText(kind, 0), role.scopeText(kind, 1), role.scopeText(kind, 2)]
        onChosen: index => { if (page.visible) role.setScope(kind, index) }
    }
}
