import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// "App security": the app lock on and off, and while it is on, how long after
// leaving the app it locks and whether this device wipes its ledgers at the
// system's verification limit. Turning the lock on goes through the page that
// shows the recovery code.
Rectangle {
    id: page
    objectName: "appLockSettingsPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property color warmIcon: "#9A6528"

    AppLockSettingsModel {
        id: lock
        objectName: "appLockSettings"
        localeName: AppLocalizations.localeName
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function switchLock(on) {
        if (!lock.switchUsable) return
        if (on) PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/me/AppLockEnablePage.qml"), {})
        else lock.turnOff()
    }
    function switchWipe(on) {
        if (!on) {
            lock.setWipe(false)
            return
        }
        const question = wipeQuestion.createObject(dialogHost())
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            question.destroy()
            if (confirmed) lock.setWipe(true)
        })
        question.open()
    }
    function pickGrace() {
        graceDialog.createObject(dialogHost()).open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("App security", "Безопасность приложения", "应用安全")
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 640)
            spacing: 8
            RowLayout {
                width: parent.width
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: String.fromCodePoint(0xEAE2)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 18
                    color: page.warmIcon
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Turn on the app lock to protect local ledgers and keys.",
                                                "Включите блокировку приложения, чтобы защитить локальные книги и ключи.",
                                                "开启应用锁，保护本机账本和密钥。")
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
            }
            Item { width: 1; height: 8 }
            Rectangle {
                width: parent.width
                height: lockRow.implicitHeight
                radius: VomaTheme.radius
                color: page.cardColor
                VomaSwitchListTile {
                    id: lockRow
                    objectName: "appLockSwitch"
                    width: parent.width
                    enabled: lock.switchUsable
                    value: lock.lockOn
                    title: AppLocalizations.pick("App lock", "Блокировка приложения", "应用锁")
                    subtitle: lock.available
                              ? AppLocalizations.pick("Verify to open the app.", "При открытии нужно подтвердить личность.",
                                                      "进入应用时验证身份。")
                              : AppLocalizations.pick("This device has no system authentication",
                                                      "На устройстве нет системной аутентификации", "这台设备没有可用的系统认证")
                    onChanged: value => page.switchLock(value)
                }
            }
            Rectangle {
                objectName: "graceCard"
                visible: lock.lockOn
                width: parent.width
                height: graceRow.height
                radius: VomaTheme.radius
                color: page.cardColor
                Item {
                    id: graceRow
                    objectName: "graceRow"
                    width: parent.width
                    height: graceColumn.implicitHeight + 24
                    TapHandler { onTapped: page.pickGrace() }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 12
                        ColumnLayout {
                            id: graceColumn
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: AppLocalizations.pick("Lock after leaving", "Блокировка после ухода", "离开后上锁")
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: AppLocalizations.pick(
                                          "After you leave this screen, the app locks once this time has passed. Coming back sooner does not ask for a password.",
                                          "После ухода с этого экрана приложение блокируется, когда пройдёт это время. Если вернуться раньше, пароль не спрашивается.",
                                          "离开这个界面后，过了这段时间才上锁。时间内回来不会问密码。")
                                font.family: VomaFonts.family
                                font.pixelSize: 12
                                color: VomaColors.inkMuted
                            }
                        }
                        Text {
                            objectName: "graceValue"
                            textFormat: Text.PlainText
                            text: lock.graceLabel
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            color: VomaColors.inkMuted
                        }
                    }
                }
            }
            Rectangle {
                objectName: "wipeCard"
                visible: lock.lockOn
                width: parent.width
                height: wipeRow.implicitHeight
                radius: VomaTheme.radius
                color: page.cardColor
                VomaSwitchListTile {
                    id: wipeRow
                    objectName: "wipeSwitch"
                    width: parent.width
                    value: lock.wipeOn
                    activeColor: VomaColors.error
                    title: AppLocalizations.pick("Wipe ledgers on this device", "Удалить книги на этом устройстве",
                                                 "销毁本机账本")
                    subtitle: AppLocalizations.pick(
                                  "When verification in the app reaches the system limit, all ledger data and keys on this device are deleted.",
                                  "Когда проверка в приложении достигает системного предела, все данные книг и ключи на этом устройстве удаляются.",
                                  "在应用中验证达到系统最大限制时，销毁本机设备所有账本数据和密钥。")
                    onChanged: value => page.switchWipe(value)
                }
            }
        }
    }

    Component {
        id: wipeQuestion
        VomaConfirmDialog {
            objectName: "wipeQuestion"
            title: AppLocalizations.pick("Wipe ledgers on this device", "Удалить книги на этом устройстве", "销毁本机账本")
            text: AppLocalizations.pick(
                      "When verification in the app reaches the system limit, all ledger data and keys on this device are deleted. If this device is the only ledger owner, the owner loses the ledger data permanently.",
                      "Когда проверка в приложении достигает системного предела, все данные книг и ключи на этом устройстве удаляются. Если это устройство — единственный хозяин книг, данные книг теряются навсегда.",
                      "在应用中验证达到系统最大限制时，销毁本机设备所有账本数据和密钥。设备为唯一账本主人时，账本主人将永久失去账本数据。")
            confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            destructive: true
        }
    }
    Component {
        id: graceDialog
        ChoiceDialog {
            objectName: "graceDialog"
            title: AppLocalizations.pick("Lock after leaving", "Блокировка после ухода", "离开后上锁")
            current: String(lock.grace)
            options: lock.graceChoices
            onChosen: value => lock.setGrace(Number(value))
        }
    }
}
