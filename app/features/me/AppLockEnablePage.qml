import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Turns the app lock on and shows the one-time recovery code. Once a code is on
// screen the page cannot be left by going back: the lock is already on and the
// code exists nowhere else, so only "Save", ten seconds after the reveal, leaves.
Rectangle {
    id: page
    objectName: "appLockEnablePage"
    // In the first-run wizard the page is skipped, never dismissed.
    property bool onboarding: false
    property bool canGoBack: true
    signal done
    signal started
    // Read by the panel and the stack before they take the page away.
    readonly property bool backBlocked: onboarding || flow.hasCode
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    function leave() {
        if (page.onboarding) page.done()
        else PageNav.closePage(page)
    }
    function verify() {
        if (flow.busy) return
        page.started()
        flow.verify()
    }
    Component.onCompleted: if (onboarding) flow.checkAvailable()
    Keys.onBackPressed: event => {
        event.accepted = true
        if (!page.backBlocked) page.leave()
    }

    AppLockEnableFlow {
        id: flow
        objectName: "appLockEnableFlow"
        localeName: AppLocalizations.localeName
        // A device without a hardware key passes the first-run wizard without seeing
        // it. The answer may come while the page is still being made: the wizard
        // ends after that.
        onNoHardwareKey: if (page.onboarding) Qt.callLater(page.done)
        onScreenshotTaken: message.show(AppLocalizations.pick("This page cannot be screenshotted",
                                                              "Эту страницу нельзя снять", "该页面无法截屏"))
    }

    readonly property color warmIcon: "#9A6528"
    readonly property string warningGlyph: String.fromCodePoint(0xEA06)

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.bottomMargin: 12
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            width: Math.min(flick.width - 48, 480)
            spacing: 16
            Text {
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                text: String.fromCodePoint(0xEAE2)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 32
                color: page.warmIcon
            }
            Text {
                objectName: "enableTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: flow.hasCode ? AppLocalizations.pick("Recovery code", "Код восстановления", "恢复码")
                                   : AppLocalizations.pick("Turn on the app lock to protect ledgers",
                                                           "Включить блокировку для защиты книг", "启用应用锁保护账本")
                font.family: VomaFonts.family
                font.pixelSize: 24
                font.weight: Font.Bold
                color: VomaColors.ink
            }
            Text {
                visible: !flow.hasCode
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.5
                textFormat: Text.PlainText
                text: AppLocalizations.pick(
                          "After the app lock is on, opening the app requires verification. Local ledgers and cloud bucket keys are protected by this device's system verification.",
                          "После включения блокировки для входа в приложение нужно подтвердить личность. Локальные книги и ключи облачных разделов защищены системной проверкой этого устройства.",
                          "开启应用锁后，进入应用要验证身份才能解锁。本机账本和云端桶密钥都由本机系统验证保护。")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            Text {
                objectName: "enableFailText"
                visible: text.length > 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.5
                textFormat: Text.PlainText
                text: flow.failText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.error
            }
            WarningLine {
                visible: !flow.hasCode
                text: AppLocalizations.pick(
                          "Risk: if this device's verification changes, only the recovery code can unlock them. Without the recovery code, and if this device is the only ledger owner, neither local nor cloud ledgers can be restored.",
                          "Риск: если способ проверки на этом устройстве изменится, открыть можно только кодом восстановления. Без кода, и если это устройство — единственный хозяин книг, локальные и облачные книги восстановить нельзя.",
                          "风险：本机验证方式一旦变更，只能用恢复码解开。没有恢复码，且这台设备是唯一账本主人，本地和云端账本都将无法恢复。")
            }
            Text {
                visible: flow.hasCode
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: AppLocalizations.pick("I understand this code is shown only once",
                                            "Я понимаю, что код показывается только один раз", "我已明白该码只显示一次")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            DashedCodeBox {
                objectName: "recoveryCodeBox"
                visible: flow.hasCode
                Layout.fillWidth: true
                code: flow.shownCode
            }
            QuietButton {
                objectName: "revealCode"
                visible: flow.hasCode && !flow.revealed
                Layout.alignment: Qt.AlignHCenter
                tone: VomaColors.gold
                text: AppLocalizations.pick("Show recovery code", "Показать код восстановления", "显示恢复码")
                onClicked: flow.reveal()
            }
            WarningLine {
                objectName: "recoveryNote"
                visible: flow.hasCode
                text: AppLocalizations.pick(
                          "Note: write the recovery code down and keep it somewhere safe. If this device's verification changes, only this code can restore access. It is shown only once and cannot be retrieved after you tap Save.",
                          "Внимание: запишите код восстановления и храните его в безопасном месте. Если способ проверки на устройстве изменится, восстановить доступ можно только им. Код показывается один раз, и после нажатия «Готово» его нельзя вернуть.",
                          "注意：请将恢复码抄下来放到安全位置。本机验证方式变更后，只能用它恢复。该恢复码只显示一次，点击完成后不可找回。")
            }
        }
    }

    ColumnLayout {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(page.width - 48, 480)
        spacing: 12
        TreasureButton {
            objectName: "enableMain"
            visible: !flow.hasCode || flow.revealed
            Layout.fillWidth: true
            enabled: flow.hasCode ? flow.countdown === 0 : !flow.busy
            text: !flow.hasCode ? AppLocalizations.pick("Turn on app lock", "Включить блокировку приложения", "开启应用锁")
                                : AppLocalizations.pick("Save", "Готово", "完成")
                                  + (flow.countdown > 0 ? " " + flow.countdown : "")
            onClicked: flow.hasCode ? page.leave() : page.verify()
        }
        QuietButton {
            objectName: "enableLeave"
            visible: !flow.hasCode
            Layout.fillWidth: true
            enabled: !flow.busy
            text: page.onboarding ? AppLocalizations.pick("Skip", "Пропустить", "跳过")
                                  : AppLocalizations.pick("Cancel", "Отмена", "取消")
            onClicked: page.leave()
        }
    }

    ShortMessage {
        id: message
        objectName: "enableMessage"
    }

    // The warning mark above a centred muted text.
    component WarningLine: ColumnLayout {
        property alias text: body.text
        Layout.fillWidth: true
        spacing: 4
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: page.warningGlyph
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 18
            color: VomaColors.error
        }
        Text {
            id: body
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.5
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.inkMuted
        }
    }
}
