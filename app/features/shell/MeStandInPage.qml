import QtQuick
import QtQuick.Controls
import Voma

// What the "Me" destination holds until the settings hub exists: the way to the
// home card settings and, for a book kept on a sync server, to its sync tasks.
DestinationPage {
    id: page
    function openPage(file) {
        return PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/" + file), { canGoBack: true })
    }
    SyncStatusBoard {
        id: sync
        localeName: AppLocalizations.localeName
    }
    Column {
        x: VomaTheme.pageOnly().left
        y: 64
        width: Math.min(page.width - 2 * x, 640)
        spacing: 8
        Row {
            objectName: "openHomeSettings"
            width: parent.width
            height: 48
            spacing: 12
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEDBA)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#9A6528"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: AppLocalizations.pick("Home", "Главная", "主页")
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
            }
            TapHandler {
                onTapped: page.openPage("home/HomeCardsSettingsPage.qml")
            }
        }
        Row {
            objectName: "openSyncTasks"
            visible: sync.cloudBook
            width: parent.width
            height: 48
            spacing: 12
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEA76)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#9A6528"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: sync.label
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
            }
            TapHandler {
                onTapped: page.openPage("home/SyncFailPage.qml")
            }
        }
    }
}
