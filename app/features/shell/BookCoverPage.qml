import QtQuick
import QtQuick.Controls
import Voma

// The book's settings as far as they exist: its cover, which a member who may
// manage the book taps to change. The rest of the settings page takes this place
// once it is built.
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
    }
    BookCoverMenu {
        id: menu
        host: page
        bookId: page.bookId
        coverPath: page.book.coverPath || ""
    }
}
