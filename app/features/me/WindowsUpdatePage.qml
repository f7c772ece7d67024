import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// "App updates": the installed version and what the updater knows, the release
// notes, the download's progress and failures, and the ways to check, install now
// or put the update off.
Rectangle {
    id: page
    objectName: "updatePage"
    property bool canGoBack: true
    // None: the state's own updater.
    property var updater: null
    property bool checkOnOpen: false
    readonly property alias model: model
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    UpdatePageModel {
        id: model
        objectName: "updatePageModel"
        checkOnOpen: page.checkOnOpen
    }
    Component.onCompleted: {
        if (page.updater) model.updater = page.updater
        model.open()
    }

    function statusText() {
        const v = model.installedShown
        const r = model.releaseShown
        switch (model.status) {
        case "reading":
            return AppLocalizations.pick("Reading current version…", "Чтение текущей версии…", "正在读取当前版本…")
        case "preparing":
            return AppLocalizations.pick("Current " + v + ". Preparing update…", "Версия " + v + ". Подготовка обновления…",
                                         "当前 " + v + "，正在准备更新…")
        case "checking":
            return AppLocalizations.pick("Current " + v + ". Checking for updates…", "Версия " + v + ". Проверка обновлений…",
                                         "当前 " + v + "，正在检查更新…")
        case "upToDate":
            return AppLocalizations.pick("Current " + v + " is up to date.", "Версия " + v + " — последняя.",
                                         "当前 " + v + " 已是最新版。")
        case "sameVersion":
            return AppLocalizations.pick("An update is available for " + v + ".", "Доступно обновление для " + v + ".",
                                         "当前 " + v + " 有可用更新。")
        case "otherVersion":
            return AppLocalizations.pick("Current " + v + ". Version " + r + " is available.",
                                         "Версия " + v + ". Доступна " + r + ".", "当前 " + v + "，可更新至 " + r + "。")
        default:
            return AppLocalizations.pick("Current " + v, "Текущая версия " + v, "当前 " + v)
        }
    }
    function failureText() {
        switch (model.failure) {
        case "install":
            return AppLocalizations.pick("Could not start the update. Please try again.",
                                         "Не удалось запустить обновление. Повторите попытку.", "暂时无法启动更新，请稍后重试。")
        case "download":
            return AppLocalizations.pick("Download failed. Check your connection and retry.",
                                         "Не удалось скачать обновление. Проверьте соединение.", "更新下载失败，请检查网络后重试。")
        case "check":
            return AppLocalizations.pick("Could not check for updates. Check your connection and retry.",
                                         "Не удалось проверить обновления. Проверьте соединение.", "检查更新失败，请检查网络后重试。")
        default:
            return ""
        }
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("App updates", "Обновления", "应用更新")
    }

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        contentHeight: card.height + 32
        clip: true
        Rectangle {
            id: card
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 640)
            height: body.implicitHeight + 32
            radius: VomaTheme.radius
            color: page.cardColor
            ColumnLayout {
                id: body
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Text {
                    objectName: "updateStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: page.statusText()
                    font.family: VomaFonts.family
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: VomaColors.ink
                }
                Text {
                    visible: model.updater !== null && model.updater.hasRelease && model.updater.releaseNotes.length > 0
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("What’s new", "Что нового", "更新内容")
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                Text {
                    objectName: "updateNotes"
                    visible: model.updater !== null && model.updater.hasRelease && model.updater.releaseNotes.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    textFormat: Text.PlainText
                    text: model.updater ? model.updater.releaseNotes : ""
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                VomaProgressBar {
                    objectName: "updateProgress"
                    visible: model.updater !== null && model.updater.working
                    Layout.fillWidth: true
                    indeterminate: model.updater === null || !model.updater.downloading
                    value: model.updater ? model.updater.progress : 0
                }
                Text {
                    objectName: "updateDownloadLine"
                    visible: model.updater !== null && model.updater.working && model.updater.downloading
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Downloading update", "Загрузка обновления", "正在下载更新") + " · "
                          + model.percent + "%"
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                Text {
                    objectName: "updateFailure"
                    visible: model.failure !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: page.failureText()
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.error
                }
                // A build without an update feed checks nothing and says so, rather
                // than failing every check as if the connection were at fault.
                Text {
                    objectName: "updateNoFeed"
                    visible: model.updater !== null && !model.updater.hasFeed
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("This build does not check for updates.",
                                                "Эта сборка не проверяет обновления.", "此版本不检查更新。")
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                Text {
                    objectName: "updateHint"
                    visible: model.updater !== null && model.updater.hasRelease
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: model.updater && !model.updater.canInstall
                          ? AppLocalizations.pick("Installing updates is not available on this system.",
                                                  "Установка обновлений недоступна в этой системе.",
                                                  "此系统不支持安装更新。")
                          : AppLocalizations.pick("Pending changes will be saved. VOMA will reopen after installation.",
                                                  "Изменения будут сохранены. После установки VOMA откроется снова.",
                                                  "更新前会保存待写入内容，并在安装完成后重新打开Voma。")
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                // Where this system cannot install, where to get the release instead:
                // its address, selectable so that it can be copied.
                Text {
                    visible: updateAddress.visible
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Get the new version at:", "Новую версию можно скачать по адресу:",
                                                "新版本下载地址：")
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                TextEdit {
                    id: updateAddress
                    objectName: "updateAddress"
                    visible: model.updater !== null && model.updater.hasRelease && !model.updater.canInstall
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    text: model.updater ? model.updater.releaseAddress : ""
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.ink
                }
                // Side by side when both texts fit, else one above the other.
                GridLayout {
                    id: releaseButtons
                    visible: model.updater !== null && model.updater.hasRelease && model.updater.canInstall
                    Layout.fillWidth: true
                    columns: installNow.implicitWidth + updateLater.implicitWidth + columnSpacing <= width ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 8
                    TreasureButton {
                        id: installNow
                        objectName: "installNow"
                        Layout.fillWidth: true
                        enabled: model.canInstallNow
                        text: model.installing
                              ? AppLocalizations.pick("Preparing update…", "Подготовка обновления…", "正在准备更新…")
                              : AppLocalizations.pick("Restart and update now", "Перезапустить и обновить", "现在重启更新")
                        onClicked: model.installNow()
                    }
                    QuietButton {
                        id: updateLater
                        objectName: "updateLater"
                        Layout.fillWidth: true
                        enabled: model.canPutOff
                        text: AppLocalizations.pick("Update later", "Обновить позже", "稍后更新")
                        onClicked: PageNav.closePage(page)
                    }
                }
                QuietButton {
                    objectName: "checkForUpdates"
                    visible: model.updater !== null && model.updater.hasFeed
                    Layout.fillWidth: true
                    enabled: model.canCheck
                    text: AppLocalizations.pick("Check for updates", "Проверить обновления", "检查更新")
                    onClicked: model.check()
                }
            }
        }
    }
}
