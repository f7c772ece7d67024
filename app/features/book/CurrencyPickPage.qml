import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The currency picker: a search field over the currencies in groups. A tap on a
// row that may be picked closes the page with its code; where rates may be
// edited, the rate beside a currency opens the rate dialog and the top bar's
// "Rate" opens the exchange-rate page.
Rectangle {
    id: page
    objectName: "currencyPickPage"
    property bool canGoBack: true
    property alias selected: model.selected
    property alias baseCurrency: model.baseCurrency
    property alias canPick: model.canPick
    property alias showCrypto: model.showCrypto
    property alias cryptoPickable: model.cryptoPickable
    property alias bookRates: model.bookRates
    property alias allowed: model.allowed
    property alias hasAllowed: model.hasAllowed
    property bool canEditRates: false
    readonly property alias model: model
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    CurrencyPickModel {
        id: model
        localeName: AppLocalizations.localeName
        search: search.text
    }

    function pick(code) {
        if (page.canPick && model.pickable(code)) PageNav.closePage(page, code)
    }
    function editRate(code) {
        const dialog = model.rateDialog(code)
        if (!dialog.title) return
        rateDialog.code = code
        rateDialog.title = dialog.title
        rateDialog.initial = dialog.initial
        rateDialog.canClear = dialog.canClear
        rateDialog.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: AppLocalizations.pick("Base currency", "Базовая валюта", "本位币")
        BarTextAction {
            objectName: "currencyRateAction"
            visible: page.canEditRates
            text: AppLocalizations.pick("Rate", "Курс", "汇率")
            onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/FxPage.qml"), { canGoBack: true })
        }
    }
    VomaTextField {
        id: search
        objectName: "currencySearch"
        anchors.top: bar.bottom
        x: (parent.width - width) / 2
        width: Math.min(parent.width - 32, 720)
        hint: AppLocalizations.pick("Search name or currency code", "Поиск по названию или коду", "搜索名称或币种")
        leftPadding: 40
        rightPadding: clear.visible ? 44 : 16
        EnterKey.type: Qt.EnterKeySearch
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEB1C)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 18
            color: VomaColors.inkMuted
        }
        VomaListIconButton {
            id: clear
            objectName: "currencySearchClear"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: search.text.length > 0
            icon: 0xEB55
            tooltip: AppLocalizations.pick("Clear", "Очистить", "清除")
            onPressed: search.text = ""
        }
    }
    ListView {
        id: list
        objectName: "currencyList"
        anchors.top: search.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        x: (parent.width - width) / 2
        width: Math.min(parent.width - 32, 720)
        clip: true
        model: model.rows
        delegate: CurrencyRow {
            width: ListView.view.width
            canEditRates: page.canEditRates
            onPicked: code => page.pick(code)
            onRateWanted: code => page.editRate(code)
        }
    }
    Text {
        anchors.centerIn: list
        visible: model.rows.length === 0
        textFormat: Text.PlainText
        text: AppLocalizations.pick("No matching currency", "Нет такой валюты", "没有匹配的货币")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }
    RateDialog {
        id: rateDialog
        property string code
        parent: Overlay.overlay
        preview: text => model.ratePreview(text)
        line: text => model.rateLine(code, text)
        fault: text => model.rateFault(text)
        onSaved: text => model.saveRate(code, text)
        onCleared: model.clearRate(code)
    }
}
