import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Voma

// Incoming files that more than one book could take: the user picks the book,
// throws the batch away, or leaves it for later. Only its buttons close it.
Dialog {
    id: dialog
    objectName: "shareBookDialog"
    property var bookIds: []
    readonly property var choices: shelf.books.filter(book => bookIds.indexOf(book.id) >= 0)
        .map(book => Object.assign({}, book, { selected: false }))
    property bool answered: false
    signal answer(string choice)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(400 + 48, (parent ? parent.width : 448) - 48)
    padding: 24
    topPadding: 12
    closePolicy: Popup.NoAutoClose
    function ask(ids) {
        bookIds = ids
        answered = false
        open()
    }
    function give(choice) {
        if (answered) return
        answered = true
        close()
        answer(choice)
    }

    BookShelf { id: shelf }

    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: AppLocalizations.pick("Choose ledger", "Выберите книгу", "选择账本")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: ListView {
        id: list
        objectName: "shareBookList"
        implicitWidth: dialog.width - 48
        implicitHeight: Math.min(contentHeight, 400)
        clip: true
        spacing: 8
        model: dialog.choices
        delegate: BookChoiceCard {
            required property var modelData
            objectName: "shareBook-" + modelData.id
            width: ListView.view.width
            book: modelData
            settingsOffered: false
            onChosen: dialog.give(modelData.id)
        }
    }
    footer: Item {
        implicitHeight: discard.implicitHeight + 24
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8
            Basic.Button {
                id: later
                objectName: "shareBookLater"
                flat: true
                text: AppLocalizations.pick("Later", "Позже", "稍后")
                font.family: VomaFonts.family
                font.pixelSize: 15
                contentItem: Text {
                    text: later.text
                    textFormat: Text.PlainText
                    font: later.font
                    color: VomaColors.ink
                }
                onClicked: dialog.give("")
            }
            Basic.Button {
                id: discard
                objectName: "shareBookDiscard"
                text: AppLocalizations.pick("Discard this batch", "Отбросить эту партию", "丢弃这批文件")
                font.family: VomaFonts.family
                font.pixelSize: 15
                background: Rectangle {
                    radius: 20
                    color: VomaColors.accentFill
                }
                contentItem: Text {
                    text: discard.text
                    textFormat: Text.PlainText
                    font: discard.font
                    color: VomaColors.accentInk
                }
                onClicked: dialog.give("#discard")
            }
        }
    }
}
