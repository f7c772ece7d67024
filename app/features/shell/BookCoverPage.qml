import QtQuick
import QtQuick.Controls
import Voma

// The book's settings as far as they exist: its cover, which a member who may
// manage the book taps to change, and for a manager of the open book the way to
// its exchange rates. The rest of the settings page takes this place once it is
// built.
Rectangle {
    id: page
    objectName: "bookCoverPage"
    property string bookId
    property bool canGoBack: true
    readonly property string title: AppLocalizations.pick("Ledger settings", "Настройки книги", "账本设置")
    signal backRequested
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    BookShelf { id: shelf }
    readonly property var book: {
        for (const each of shelf.books) if (each.id === page.bookId) return each
        return ({})
    }
    readonly property bool editable: shelf.mayEditCover(bookId)

    DestinationPage {
        anchors.fill: parent
        filled: false
        title: page.title
        canGoBack: page.canGoBack
        onBackRequested: page.backRequested()
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        spacing: 16
        BookCover {
            objectName: "settingsCover"
            anchors.horizontalCenter: parent.horizontalCenter
            coverWidth: 72
            bookName: page.book.name || ""
            coverPath: page.book.coverPath || ""
            badge: page.editable
            tappable: page.editable
            onTapped: menu.open()
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: page.book.name || ""
            font.family: VomaFonts.family
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        // The book's currencies: its manager sets or clears manual rates against the base.
        QuietButton {
            objectName: "bookRates"
            anchors.horizontalCenter: parent.horizontalCenter
            tone: VomaColors.accentInk
            text: AppLocalizations.pick("Exchange rates", "Курсы валют", "汇率") + " · " + (page.book.baseCurrency || "")
            onClicked: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/CurrencyPickPage.qml"), {
                selected: page.book.baseCurrency, baseCurrency: page.book.baseCurrency, canPick: false,
                canEditRates: shelf.mayEditCover(page.bookId), showCrypto: true, cryptoPickable: false
            })
        }
    }
    // Rates are reached through the currency picker once the settings page has it.
    Rectangle {
        objectName: "openRates"
        visible: shelf.books.length > 0 && shelf.mayEditRates(page.bookId)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 240
        width: Math.min(page.width - 32, 480)
        height: 52
        radius: VomaTheme.radius
        color: VomaColors.card
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: String.fromCodePoint(0xF1F4)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#9A6528"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Rate", "Курс", "汇率")
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
            }
        }
        VomaListChevron {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        TapHandler {
            onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/FxPage.qml"),
                                            { canGoBack: true })
        }
    }
    BookCoverMenu {
        id: menu
        host: page
        bookId: page.bookId
        coverPath: page.book.coverPath || ""
    }
}
