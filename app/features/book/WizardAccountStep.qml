import QtQuick
import QtQuick.Layouts
import Voma

// Step 3: the starting accounts, grouped by type. New account and a row's edit
// open the account form on the wizard's drafts; nothing is stored until the book
// is made. The delete button removes a draft at once.
Column {
    id: body
    objectName: "wizardAccountStep"
    property var wizard
    property Item host
    spacing: 14

    function addAccount() {
        PageNav.openPanelPage(body.host, Qt.createComponent("qrc:/Voma/features/accounts/AccountTypePage.qml"),
                              { canGoBack: true, draftOptions: body.wizard.accountDraftOptions(-1) })
            .then(draft => { if (draft && draft.type) body.wizard.putAccount(-1, draft) })
    }
    function editAccount(row) {
        PageNav.openPanelPage(body.host, Qt.createComponent("qrc:/Voma/features/accounts/AccountEditPage.qml"),
                              { canGoBack: true, type: row.type, draftOptions: body.wizard.accountDraftOptions(row.index) })
            .then(draft => { if (draft && draft.type) body.wizard.putAccount(row.index, draft) })
    }

    Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("Accounts are grouped by type. Choose New account to select a type and enter details. Edit or remove existing accounts individually.",
                                    "Счета сгруппированы по типам. Нажмите «Новый счёт», выберите тип и заполните данные. Каждый счёт можно изменить или удалить отдельно.",
                                    "账户按类型分组。点击新建账户选择类型并填写信息，已有账户可单独修改或删除。")
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    QuietButton {
        objectName: "wizard-add-account"
        tone: VomaColors.accentInk
        text: "+ " + AppLocalizations.pick("New account", "Новый счёт", "新建账户")
        onClicked: body.addAccount()
    }
    Repeater {
        model: body.wizard ? body.wizard.accountGroups : []
        Column {
            id: group
            required property var modelData
            width: body.width
            spacing: 6
            Text {
                objectName: "wizard-account-group-" + group.modelData.type
                textFormat: Text.PlainText
                text: group.modelData.title
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Rectangle {
                width: parent.width
                implicitHeight: rows.implicitHeight
                radius: 20
                color: VomaColors.card
                border.width: 1
                border.color: VomaColors.hairline
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: group.modelData.rows
                        RowLayout {
                            id: account
                            required property var modelData
                            width: rows.width
                            height: 60
                            spacing: 12
                            CategoryIcon {
                                Layout.leftMargin: 16
                                iconKey: account.modelData.icon
                                color: VomaColors.fromArgb(account.modelData.color)
                                size: 26
                            }
                            Column {
                                Layout.fillWidth: true
                                // Tapping the row's text edits it too; the buttons keep their own taps.
                                TapHandler { onTapped: body.editAccount(account.modelData) }
                                Text {
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    text: account.modelData.name
                                    font.family: VomaFonts.family
                                    font.pixelSize: 15
                                    color: VomaColors.ink
                                }
                                Text {
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    text: AppLocalizations.pick("Opening balance", "Начальный остаток", "期初余额") + "  "
                                          + account.modelData.currency + " " + account.modelData.opening
                                    font.family: VomaFonts.family
                                    font.pixelSize: 13
                                    color: VomaColors.inkMuted
                                }
                            }
                            VomaListIconButton {
                                objectName: "wizardAccountEdit-" + account.modelData.index
                                icon: 0xEB04
                                tooltip: AppLocalizations.pick("Edit account", "Изменить счёт", "修改账户")
                                onPressed: body.editAccount(account.modelData)
                            }
                            VomaListIconButton {
                                Layout.rightMargin: 4
                                icon: 0xEB41
                                tooltip: AppLocalizations.pick("Delete account", "Удалить счёт", "删除账户")
                                onPressed: body.wizard.removeAccount(account.modelData.index)
                            }
                        }
                    }
                }
            }
        }
    }
    Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("Add more later from {accounts}, using the plus at the top.",
                                    "Ещё счета добавляются на вкладке «{accounts}», плюсом справа сверху.",
                                    "以后在「{accounts}」页右上角可以继续添加。")
              .replace("{accounts}", AppLocalizations.pick("Accounts", "Счета", "账户"))
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.inkMuted
    }
}
