import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The settings hub of one book: its cover and name (changed here by a member who
// manages it), one tile per settings area this member may open, and for a member
// who does not own a cloud book the way to leave it.
Rectangle {
    id: page
    objectName: "bookSettingsPage"
    property string bookId
    property bool canGoBack: true
    readonly property string title: AppLocalizations.pick("Ledger settings", "Настройки книги", "账本设置")
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    BookSettingsModel {
        id: hub
        objectName: "bookSettingsModel"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onNotice: (text, kind) => VomaNotice.show(text, kind)
        onLeaveDone: (step, text) => {
            if (step === "home") PageNav.popToHome(page)
            else if (step === "fallback") fallback.open()
            else message.show(text)
        }
        // The book is made current and opened after each draw, as the state changes.
        onChanged: bringUpLater.restart()
    }
    Timer {
        id: bringUpLater
        running: true
        interval: 0
        onTriggered: hub.bringUp()
    }

    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function rename() {
        Prompts.promptName(page, AppLocalizations.pick("Ledger name", "Название книги", "账本名称"),
                           { initial: hub.name, clamp: text => hub.settleName(text) || text.trim() })
            .then(typed => { if (typed !== undefined && page.visible) hub.rename(typed) })
    }
    function openTile(tile) {
        if (tile.key === "leave") {
            if (!hub.leaving) leaveConfirm.open()
            return
        }
        if (tile.key === "baseCurrency") {
            const couldPick = tile.canPick
            PageNav.openPanelPage(page, Qt.createComponent(tile.page), {
                canGoBack: true, selected: tile.code, baseCurrency: tile.code, canPick: couldPick,
                showCrypto: true, cryptoPickable: false, canEditRates: tile.ratesEditable
            }).then(code => { if (code && couldPick && page.visible) hub.setBaseCurrency(code) })
            return
        }
        const needsBook = tile.key === "activity" || tile.key === "ledgerData" || tile.key === "exportLedger"
        const properties = needsBook ? { canGoBack: true, bookId: hub.shownId } : { canGoBack: true }
        PageNav.openPanelPage(page, Qt.createComponent(tile.page), properties)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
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
            spacing: 12
            Rectangle {
                objectName: "settingsHeader"
                width: content.width
                height: header.implicitHeight + 32
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: header
                    anchors.centerIn: parent
                    width: parent.width - 32
                    spacing: 12
                    BookCover {
                        objectName: "settingsCover"
                        anchors.horizontalCenter: parent.horizontalCenter
                        coverWidth: 72
                        bookName: hub.name
                        coverPath: hub.coverPath
                        badge: hub.manages
                        tappable: hub.manages
                        onTapped: coverMenu.open()
                    }
                    Row {
                        objectName: "settingsName"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Text {
                            objectName: "settingsNameText"
                            width: Math.min(implicitWidth, header.width - 30)
                            text: hub.name
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            color: VomaColors.ink
                        }
                        Text {
                            visible: hub.manages
                            anchors.verticalCenter: parent.verticalCenter
                            text: String.fromCodePoint(0xEB04)
                            textFormat: Text.PlainText
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 18
                            color: VomaColors.inkMuted
                        }
                        TapHandler {
                            enabled: hub.manages
                            onTapped: page.rename()
                        }
                    }
                }
            }
            Repeater {
                model: hub.tiles
                SettingsTile {
                    required property var modelData
                    objectName: "settingsTile_" + modelData.key
                    width: content.width
                    tile: modelData
                    active: modelData.key !== "leave" || !hub.leaving
                    onTapped: page.openTile(modelData)
                }
            }
        }
    }

    component SettingsTile: Rectangle {
        id: row
        property var tile
        property bool active: true
        signal tapped
        height: Math.max(56, texts.implicitHeight + 24)
        radius: VomaTheme.radius
        color: page.cardColor
        opacity: active ? 1 : 0.5
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Text {
                text: String.fromCodePoint(row.tile.glyph)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: row.tile.key === "leave" ? "#C43C3C" : "#9A6528"
            }
            Column {
                id: texts
                Layout.fillWidth: true
                spacing: 2
                Text {
                    width: parent.width
                    text: row.tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    color: row.tile.key === "leave" ? "#C43C3C" : VomaColors.ink
                }
                Text {
                    objectName: "tileNote"
                    visible: text.length > 0
                    width: parent.width
                    text: row.tile.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            Text {
                objectName: "tileValue"
                visible: text.length > 0
                Layout.maximumWidth: 180
                text: row.tile.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            VomaListChevron {
                visible: row.active
                Layout.leftMargin: -8
            }
        }
        TapHandler {
            enabled: row.active
            onTapped: row.tapped()
        }
    }

    BookCoverMenu {
        id: coverMenu
        host: page
        bookId: hub.shownId
        coverPath: hub.coverPath
    }
    VomaConfirmDialog {
        id: leaveConfirm
        objectName: "leaveConfirm"
        text: AppLocalizations.pick(
                  "This device will leave and the ledger will be removed from it. The cloud ledger and this member stay, so the owner can invite this device again.",
                  "Это устройство выйдет, и книга будет удалена с него. Облачная книга и участник останутся, владелец сможет пригласить устройство снова.",
                  "这台设备会离开，本机这本账会删掉。云端账本和这个成员还在，主人可以再邀请这台设备。")
        confirmText: AppLocalizations.pick("Leave ledger", "Выйти из книги", "退出账本")
        onAccepted: if (page.visible) hub.leave(false)
    }
    // The cloud could not be asked: ask again, or leave on this device only.
    VomaConfirmDialog {
        id: fallback
        objectName: "leaveFallback"
        property bool retry: false
        title: AppLocalizations.pick("The cloud did not answer", "Облако не ответило", "云端没有回应")
        text: AppLocalizations.pick(
                  "You can try again, or remove the ledger from this device only. The member and the cloud ledger stay for the others.",
                  "Можно повторить или удалить книгу только с этого устройства. Участник и облачная книга останутся для остальных.",
                  "可以重试，也可以只从这台设备删掉账本。成员和云端账本对其他人保留。")
        cancelText: AppLocalizations.pick("Retry", "Повторить", "重试")
        confirmText: AppLocalizations.pick("Remove here", "Удалить здесь", "仅本机删除")
        onAboutToShow: retry = false
        onCancelChosen: retry = true
        onAccepted: hub.leave(true)
        onRejected: {
            if (retry) hub.leave(false)
            else hub.stopLeaving()
        }
    }
    ShortMessage {
        id: message
        objectName: "settingsMessage"
    }
}
