import QtQuick
import QtQuick.Controls
import Voma

// The form of a new account of one type: icon, name, opening balance, currency
// and, for an account of a merchant, the merchant or customer. Save adds it to
// the open book and closes the form with true; a refusal stays here with a notice.
// With draft options (the create-book wizard's) it stores nothing: the merchant is
// picked from the merchants the wizard's drafts name (or added there) and Save
// closes the form with the draft.
Rectangle {
    id: page
    objectName: "accountEditPage"
    property bool canGoBack: true
    property var draftOptions: null
    readonly property bool editingDraft: form.drafting && form.draftOptions.editing >= 0
    property alias type: form.type
    property string currency: "CNY"
    property string chosenIcon: ""
    property string merchantId: ""
    property string merchantName: ""
    property string merchantIcon: ""
    // The name came from the merchant: choosing another merchant replaces it.
    property bool nameFromMerchant: false
    readonly property string shownIcon: chosenIcon || merchantIcon || form.typeIcon
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    NewAccountForm {
        id: form
        objectName: "newAccountForm"
        localeName: AppLocalizations.localeName
        draftOptions: page.draftOptions || ({})
        onRefused: (notice, why) => {
            VomaNotice.show(notice, "failure")
            if (why === "name") nameField.forceActiveFocus()
            if (why === "opening") openingField.forceActiveFocus()
        }
    }
    // The wizard's merchants, which the picker lists and appends to.
    DraftMerchants {
        id: draftMerchants
        Component.onCompleted: if (page.draftOptions) seed(page.draftOptions)
    }
    // The form starts in the book's base currency once it has been drawn.
    Timer {
        running: true
        interval: 0
        onTriggered: {
            page.currency = form.bookCurrency()
            const draft = form.editingDraft()
            if (!draft.currency) return
            page.currency = draft.currency
            page.chosenIcon = draft.icon
            page.merchantName = draft.merchantName
            const known = draftMerchants.rowsMatching("").find(row => row.name === draft.merchantName)
            if (known) page.merchantId = known.id
            nameField.text = draft.name
            openingField.text = draft.opening
        }
    }

    function settleName() {
        const settled = form.settleName(nameField.text)
        if (settled !== nameField.text) {
            nameField.text = settled
            nameField.cursorPosition = settled.length
        }
    }
    function selectMerchant(id) {
        const merchant = form.drafting ? draftMerchants.merchant(id) : form.merchant(id)
        if (!merchant.id) return
        merchantId = merchant.id
        merchantName = merchant.name
        merchantIcon = merchant.icon
        if (nameField.text.trim().length === 0 || nameFromMerchant) {
            nameField.text = form.settleName(merchant.name)
            nameFromMerchant = true
        }
    }
    function pickMerchant() {
        PageNav.navigatorOf(page).pushPage(merchantPage, {
            canGoBack: true, selectedId: merchantId, draftMerchants: form.drafting ? draftMerchants : null
        }).then(id => {
            if (id && page.visible) page.selectMerchant(id)
        })
    }
    function pickCurrency() {
        PageNav.navigatorOf(page).pushPage(currencyPage, {
            canGoBack: true, selected: currency, baseCurrency: form.bookCurrency(), canPick: true,
            showCrypto: true, cryptoPickable: true, canEditRates: false
        }).then(code => { if (code && page.visible) page.currency = code })
    }
    function pickIcon() {
        const sheet = iconSheet.createObject(page, {
            icons: form.iconsFor(shownIcon), current: shownIcon, color: VomaColors.fromArgb(form.typeColor)
        })
        sheet.chosen.connect(icon => { if (page.visible) page.chosenIcon = icon })
        sheet.open()
    }
    function save() {
        settleName()
        if (form.drafting) {
            const draft = form.saveDraft(nameField.text, openingField.text, currency, merchantName,
                                         chosenIcon || merchantIcon)
            if (draft.type) PageNav.closePage(page, draft)
            return
        }
        if (form.save(nameField.text, openingField.text, currency, merchantId, chosenIcon || merchantIcon))
            PageNav.closePage(page, true)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.editingDraft ? AppLocalizations.pick("Edit account", "Изменить счёт", "修改账户")
                                 : AppLocalizations.pick("New account", "Новый счёт", "新建账户")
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
                iconKey: page.shownIcon
                color: VomaColors.fromArgb(form.typeColor)
                onTapped: page.pickIcon()
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: form.typeTitle
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: VomaColors.ink
            }
            AccountFormRow {
                objectName: "merchantRow"
                visible: form.usesMerchant
                title: AppLocalizations.pick("Choose a merchant or customer", "Выбрать контрагента или клиента", "选择商客")
                value: page.merchantName
                valueWidth: 140
                width: content.width
                cardColor: page.cardColor
                onTapped: page.pickMerchant()
            }
            VomaTextField {
                id: nameField
                objectName: "account-name"
                width: content.width
                label: AppLocalizations.pick("Account name", "Название счёта", "账户名称")
                onTextEdited: page.nameFromMerchant = false
                onActiveFocusChanged: if (!activeFocus && page.visible) page.settleName()
                onAccepted: openingField.forceActiveFocus()
            }
            VomaTextField {
                id: openingField
                objectName: "account-opening"
                width: content.width
                label: AppLocalizations.pick("Opening balance", "Начальный остаток", "期初余额")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                // Every typed character stays: a text the field cannot read is
                // refused with its reason, never stored as another number.
                readonly property string fault: form.localeName && form.openingFault(text, page.currency)
                error: fault !== ""
            }
            Text {
                objectName: "account-opening-fault"
                visible: openingField.fault !== ""
                width: content.width
                leftPadding: 16
                rightPadding: 16
                text: openingField.fault
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.error
            }
            AccountFormRow {
                objectName: "currencyRow"
                title: AppLocalizations.pick("Currency", "Валюта", "币种")
                value: Money.currencyLabel(page.currency, AppLocalizations.localeName)
                valueWidth: 180
                width: content.width
                cardColor: page.cardColor
                mark: page.currency
                onTapped: page.pickCurrency()
            }
        }
    }

    Component {
        id: merchantPage
        MerchantPickPage {}
    }
    Component {
        id: currencyPage
        CurrencyPickPage {}
    }
    Component {
        id: iconSheet
        AccountIconSheet {}
    }
}
