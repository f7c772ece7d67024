import QtQuick
import QtQuick.Controls
import Voma

// Changes one account of the open book: name, icon, currency (freely while it has
// no entries, then only to its ledger twin) and whether it is hidden; kept here
// until Save. Delete asks first, and only when nothing uses the account.
Rectangle {
    id: page
    objectName: "accountEditorPage"
    property bool canGoBack: true
    property alias accountId: editor.accountId
    property string currency: editor.currency
    property string icon: editor.icon
    property bool hideChosen: editor.hidden
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    AccountEditor {
        id: editor
        objectName: "accountEditor"
        localeName: AppLocalizations.localeName
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    Component.onCompleted: {
        nameField.text = editor.name
        nameField.forceActiveFocus()
    }

    function settleName() {
        const settled = editor.settleName(nameField.text)
        if (settled !== nameField.text) {
            nameField.text = settled
            nameField.cursorPosition = settled.length
        }
    }
    function save() {
        settleName()
        if (editor.save(nameField.text, currency, hideChosen, icon)) PageNav.closePage(page, true)
    }
    function pickCurrency() {
        PageNav.navigatorOf(page).pushPage(currencyPage, {
            canGoBack: true, selected: currency, baseCurrency: editor.baseCurrency, canPick: true,
            showCrypto: true, cryptoPickable: true, canEditRates: false,
            allowed: editor.hadLedger ? editor.twins : [], hasAllowed: editor.hadLedger
        }).then(code => { if (code && page.visible) page.currency = code })
    }
    function pickIcon() {
        const sheet = iconSheet.createObject(page, {
            icons: editor.iconsFor(icon), current: icon, color: VomaColors.fromArgb(editor.color)
        })
        sheet.chosen.connect(key => { if (page.visible) page.icon = key })
        sheet.open()
    }
    function askDelete() {
        if (!editor.mayDelete()) return
        const question = confirm.createObject(page)
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            question.destroy()
            if (confirmed && page.visible && editor.remove()) PageNav.closePage(page, true)
        })
        question.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Edit account", "Изменить счёт", "修改账户")
        AccountSaveAction {
            objectName: "saveAccount"
            onTapped: page.save()
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 14
            AccountIconBadge {
                anchors.horizontalCenter: parent.horizontalCenter
                iconKey: page.icon
                color: VomaColors.fromArgb(editor.color)
                onTapped: page.pickIcon()
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: editor.typeTitle
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: VomaColors.ink
            }
            VomaTextField {
                id: nameField
                objectName: "account-name"
                width: content.width
                label: AppLocalizations.pick("Account name", "Название счёта", "账户名称")
                onActiveFocusChanged: if (!activeFocus && page.visible) page.settleName()
            }
            Column {
                width: content.width
                spacing: 6
                AccountFormRow {
                    objectName: "currencyRow"
                    width: content.width
                    cardColor: page.cardColor
                    title: AppLocalizations.pick("Currency", "Валюта", "币种")
                    value: Money.currencyLabel(page.currency, AppLocalizations.localeName)
                    valueWidth: 180
                    mark: page.currency
                    muted: editor.currencyLocked
                    onTapped: page.pickCurrency()
                }
                Text {
                    objectName: "currencyNote"
                    visible: text.length > 0
                    width: content.width
                    leftPadding: 16
                    rightPadding: 16
                    wrapMode: Text.Wrap
                    text: editor.currencyNote
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
            }
            Rectangle {
                width: content.width
                height: hideTile.implicitHeight
                radius: VomaTheme.radius
                color: page.cardColor
                VomaSwitchListTile {
                    id: hideTile
                    objectName: "hideAccount"
                    width: parent.width
                    title: AppLocalizations.pick("Hide account", "Скрыть счёт", "隐藏账户")
                    subtitle: AppLocalizations.pick("Hidden accounts stay out of new entries. Existing transactions are unchanged.",
                                                    "Скрытый счёт не предлагается при новых записях. Уже внесённые операции остаются.",
                                                    "隐藏后记账时不再出现，已有流水不受影响。")
                    value: page.hideChosen
                    onChanged: on => page.hideChosen = on
                }
            }
            Text {
                objectName: "deleteAccount"
                topPadding: 6
                leftPadding: 8
                text: AppLocalizations.pick("Delete account", "Удалить счёт", "删除账户")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: "#C43C3C"
                TapHandler { onTapped: page.askDelete() }
            }
        }
    }
    Component {
        id: currencyPage
        CurrencyPickPage {}
    }
    Component {
        id: iconSheet
        AccountIconSheet {}
    }
    Component {
        id: confirm
        VomaConfirmDialog {
            objectName: "accountDeleteQuestion"
            title: AppLocalizations.pick("Delete account", "Удалить счёт", "删除账户")
            text: AppLocalizations.pick("You won't be able to post to this account after deleting it.",
                                        "После удаления на этот счёт нельзя будет записывать.",
                                        "删除后就不能再记到这个账户。")
            confirmText: AppLocalizations.pick("Delete account", "Удалить счёт", "删除账户")
            destructive: true
        }
    }
}
