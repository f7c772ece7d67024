import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// One book in the drawer: cover, name, inbox badge, padlock while the app lock is
// on, its storage place, and its settings button.
Rectangle {
    id: card
    required property var book
    property bool appLockOn: false
    property bool settingsOffered: true
    signal chosen
    signal settingsWanted
    signal syncWanted

    readonly property bool selected: book.selected === true
    readonly property string storageLabel: !book.modeKnown ? ""
        : book.local ? AppLocalizations.pick("On device", "На устройстве", "本地")
                     : AppLocalizations.pick("Private cloud", "Частное облако", "私有云")
    implicitHeight: row.implicitHeight + 20
    radius: 20
    color: selected ? VomaColors.accentFill : VomaColors.card

    // Beneath the content, so that the settings button and the chip take their own taps.
    MouseArea { anchors.fill: parent; onClicked: card.chosen() }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: card.settingsOffered ? 12 : 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12
        BookCover {
            coverWidth: 36
            bookName: card.book.name
            coverPath: card.book.coverPath
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                // The name's full width, measured apart: an elided text reports a
                // narrower width of its own, and the name would shrink to it.
                TextMetrics { id: nameWidth; font: nameText.font; text: card.book.name }
                Text {
                    id: nameText
                    objectName: "bookChoiceName"
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(nameWidth.advanceWidth) + 1
                    Layout.maximumWidth: Math.ceil(nameWidth.advanceWidth) + 1
                    textFormat: Text.PlainText
                    text: card.book.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    font.weight: card.selected ? Font.Bold : Font.Medium
                    color: card.selected ? VomaColors.accentInk : VomaColors.ink
                }
                VomaCountBadge { count: card.book.inboxCount }
                Text {
                    visible: card.appLockOn
                    textFormat: Text.PlainText
                    text: String.fromCodePoint(0xEAE2)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                // Takes the room the name leaves, so the badges follow the name.
                Item { Layout.fillWidth: true; Layout.preferredWidth: 0 }
            }
            ModeChip {
                visible: card.storageLabel !== ""
                bookId: card.book.id
                local: card.book.local
                label: card.storageLabel
                onTap: () => card.syncWanted()
            }
        }
        Item {
            objectName: "bookSettingsButton"
            visible: card.settingsOffered
            implicitWidth: 40
            implicitHeight: 40
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String.fromCodePoint(0xEB20)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: card.selected ? VomaColors.accentInk : VomaColors.inkMuted
            }
            // Shown after a pause, so that a quick tap meets the button, not its tip.
            VomaToolTip {
                delay: 600
                visible: settingsArea.containsMouse
                text: AppLocalizations.pick("Ledger settings", "Настройки книги", "账本设置")
            }
            MouseArea {
                id: settingsArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: card.settingsWanted()
            }
        }
    }
}
