import QtQuick
import QtQuick.Controls
import Voma

// Opens the entry sheet in the frame that suits the window: a draggable dialog
// on a wide window; on a narrow one a new entry rises from the bottom and an
// edit opens as a full page. A member who may not record is told so, and a book
// without accounts asks for one first. Each opening gives a promise settled when
// the sheet closes: true when the edited entry was deleted.
Item {
    id: launcher
    required property Item host
    readonly property bool wide: VomaTheme.isWideLayout(host.width)
    Component.onCompleted: ComposeRoutes.launcher = launcher
    Component.onDestruction: if (ComposeRoutes.launcher === launcher) ComposeRoutes.launcher = null

    function openCompose(accountId, apply) {
        const opening = ComposeFrame.opening(apply === true)
        if (opening === "refuse") {
            VomaNotice.show(AppLocalizations.pick("Viewers cannot record transactions", "Наблюдатель не может записывать",
                                                  "观察者不能记账"), "failure")
            return Promise.resolve(undefined)
        }
        if (opening === "noAccount")
            return askForAccount()
        return show(wide ? dialogComponent : riseComponent, { accountId: accountId || "", apply: apply === true })
    }

    function openSeed(session, draftId) {
        return show(wide ? dialogComponent : riseComponent, { seedSession: session, seedId: draftId })
    }

    // The AI session: a dialog of its own on a wide window, the whole window on a
    // narrow one. Settled when the session has closed.
    function openAiSession() {
        const opening = ComposeFrame.opening(false)
        if (opening === "refuse") {
            VomaNotice.show(AppLocalizations.pick("Viewers cannot record transactions", "Наблюдатель не может записывать",
                                                  "观察者不能记账"), "failure")
            return Promise.resolve(undefined)
        }
        if (opening === "noAccount")
            return askForAccount()
        return new Promise(resolve => {
            const frame = aiSessionComponent.createObject(launcher, { wide: launcher.wide })
            if (!frame) {
                console.warn("voma qml: the AI session cannot load:", aiSessionComponent.errorString())
                resolve(undefined)
                return
            }
            frame.done.connect(() => {
                frame.close()
                launcher.host.forceActiveFocus()
                resolve(undefined)
            })
            frame.open()
        })
    }

    function openEditTx(id) {
        if (wide)
            return show(dialogComponent, { txId: id })
        return PageNav.navigatorOf(host).pushPage(editPage, { txId: id, wide: false })
    }

    // Every popup made here destroys itself once closed.

    // One amount in minor units of the currency, above 0; undefined when closed without one.
    function pickAmount(accent, currency, units) {
        return new Promise(resolve => {
            const sheet = amountComponent.createObject(launcher, { accent: accent, currency: currency, initialUnits: units })
            let result = undefined
            sheet.chosen.connect(value => result = value)
            sheet.closed.connect(() => resolve(result))
            sheet.open()
        })
    }

    function show(component, properties) {
        return new Promise(resolve => {
            const popup = component.createObject(launcher, properties)
            if (!popup) {
                // A part of the sheet did not load: say so rather than fail silently.
                console.warn("voma qml: the entry sheet cannot load:", component.errorString())
                VomaNotice.show(AppLocalizations.pick("This screen could not open", "Этот экран не открылся", "无法打开此页面"),
                                "failure")
                resolve(undefined)
                return
            }
            popup.done.connect(deleted => {
                popup.close()
                // The shell's keys (Ctrl+N and the rest) work again once the sheet is gone.
                launcher.host.forceActiveFocus()
                resolve(deleted)
            })
            popup.open()
        })
    }

    function askForAccount() {
        return new Promise(resolve => {
            const dialog = noAccountComponent.createObject(launcher)
            dialog.closed.connect(() => {
                const make = dialog.result === Dialog.Accepted
                if (make)
                    PageNav.openPanelPage(launcher.host, newAccountPage, { canGoBack: true })
                resolve(undefined)
            })
            dialog.open()
        })
    }

    Component { id: dialogComponent; ComposeDialog {} }
    Component { id: riseComponent; ComposeRise {} }
    Component { id: aiSessionComponent; AiSessionFrame {} }
    // Incoming files meant for AI entry open the session through this.
    AiSessionOpener { onOpenWanted: launcher.openAiSession() }
    Component { id: amountComponent; AmountPickerSheet {} }
    Component {
        id: editPage
        ComposePage {
            id: edited
            onFinished: deleted => PageNav.closePage(edited, deleted)
        }
    }
    Component {
        id: newAccountPage
        AccountTypePage {}
    }
    Component {
        id: noAccountComponent
        Dialog {
            objectName: "noAccountDialog"
            onClosed: destroy()
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(440, (parent ? parent.width : 440) - 48)
            title: AppLocalizations.pick("Everyday accounts", "Обычные счета", "常用账户")
            contentItem: Text {
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.ink
                text: AppLocalizations.pick(
                          "Accounts are grouped by type. Choose New account to select a type and enter details. Edit or remove existing accounts individually.",
                          "Счета сгруппированы по типам. Нажмите «Новый счёт», выберите тип и заполните данные. Каждый счёт можно изменить или удалить отдельно.",
                          "账户按类型分组。点击新建账户选择类型并填写信息，已有账户可单独修改或删除。") + "\n"
                      + AppLocalizations.pick("Add more later from Accounts, using the plus at the top.",
                                              "Ещё счета добавляются на вкладке «Счета», плюсом справа сверху.",
                                              "以后在「账户」页右上角可以继续添加。")
            }
            footer: DialogButtonBox {
                Button {
                    text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
                Button {
                    text: AppLocalizations.pick("New account", "Новый счёт", "新建账户")
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
            }
        }
    }
}
