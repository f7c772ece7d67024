import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The privacy policy and the terms of use: fixed texts, all selectable.
Rectangle {
    id: page
    objectName: "legalPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    AboutInfo { id: about }

    function t(en, ru, zh) { return AppLocalizations.pick(en, ru, zh) }
    readonly property var privacySections: [
        [t("On this device", "На этом устройстве", "本机账本"),
         t("Ledgers stay on this device and are encrypted. The recovery code, unlock code, and Face ID or fingerprint stay on this device and are not uploaded.",
           "Книги остаются на этом устройстве и зашифрованы. Код восстановления, код разблокировки, Face ID или отпечаток остаются на этом устройстве и никуда не отправляются.",
           "账本留在这台设备上，并且是加密的。恢复码、解锁码以及面容或指纹都只留在本机，不会上传。")],
        [t("Your server", "Ваш сервер", "私有云"),
         t("If you put a ledger on your own server, VOMA sends only ciphertext. The server cannot see amounts or note text. It can see buckets, permissions, and how often you sync. You choose the server address. VOMA does not run a ledger cloud.",
           "Если вы помещаете книгу на свой сервер, VOMA отправляет только шифротекст. Сервер не видит суммы и текст заметок. Он видит разделы, права и то, как часто вы синхронизируете. Адрес сервера выбираете вы. VOMA не держит облако для книг.",
           "把账本放到您自己的服务器时，Voma只发送密文。服务器看不到金额和备注内容，能看到的是桶、权限和同步的频率。服务器地址由您选择。Voma不运营账本云。")],
        [t("Exchange rates", "Курсы валют", "汇率"),
         t("VOMA requests public rates from ExchangeRate-API only after you enter your own key and turn on automatic rates. The request does not include ledger contents. The key stays on this device.",
           "VOMA запрашивает общедоступные курсы у ExchangeRate-API, только когда вы ввели свой ключ и включили автоматические курсы. Запрос не содержит данных книги. Ключ остаётся на этом устройстве.",
           "只有在您填入自己的密钥并开启自动汇率后，Voma才会向ExchangeRate-API请求公开汇率。请求中不含账本内容。密钥只留在本机。")],
        [t("AI bookkeeping", "ИИ-учёт", "AI 记账"),
         t("VOMA sends the text, receipt photos, and tables from that one entry to the service you choose — Qwen, Gemini, or GPT — only after you turn on AI bookkeeping and enter your own key. What is sent is not the whole ledger, and it does not include the recovery code or unlock code. The key stays on this device. How that service keeps the content follows its own rules. Nothing is sent when AI bookkeeping is off or no key is entered.",
           "VOMA отправляет текст, фото чеков и таблицы одной записи в выбранный вами сервис — Qwen, Gemini или GPT — только когда вы включили ИИ-учёт и ввели свой ключ. Отправляется не вся книга, и в отправленном нет кода восстановления и кода разблокировки. Ключ остаётся на этом устройстве. Как сервис хранит полученное, определяют его собственные правила. Когда ИИ-учёт выключен или ключ не введён, ничего не отправляется.",
           "只有在您开启AI记账并填入自己的密钥后，Voma才会把这一笔记录的文字、小票照片和表格发送给您选择的服务（通义千问、Gemini或GPT）。发送的不是整本账，也不包含恢复码和解锁码。密钥只留在本机。该服务如何保存内容，按它自己的规则。AI记账关闭或未填密钥时，什么都不会发送。")],
        [t("Camera and photos", "Камера и фото", "相机和相册"),
         t("On desktop, the camera is used only to scan device and private-cloud setup QR codes, not to photograph receipts or attachments. Attachments and ledger covers are imported by selecting images or files. When you use AI bookkeeping, the selected receipt is sent with that request to the service you selected.",
           "На компьютере камера нужна только для сканирования QR-кодов настройки устройства и частного облака, а не для съёмки чеков или вложений. Вложения и обложки книг добавляются выбором изображений или файлов. При ИИ-учёте выбранный чек отправляется с этим запросом в выбранный вами сервис.",
           "在电脑上，相机只用来扫描设备和私有云的配置二维码，不用来拍小票或附件。附件和账本封面通过选择图片或文件导入。使用AI记账时，所选小票会随该次请求发送给您选择的服务。")],
        [t("Deleting data", "Удаление", "删除"),
         t("Deleting a ledger or uninstalling VOMA removes the copy on this device. Ciphertext on a server stays on your server, and you delete it there.",
           "Удаление книги или VOMA убирает копию на этом устройстве. Шифротекст на сервере остаётся на вашем сервере, и удалять его нужно там.",
           "删除账本或卸载Voma会删掉本机上的副本。服务器上的密文留在您的服务器上，需要您在那里删除。")]
    ]
    readonly property var termsSections: [
        [t("License", "Лицензия", "许可"), ""],
        [t("No charges inside the app", "Без оплаты в приложении", "应用内不收费"),
         t("VOMA does not sell features, subscriptions, or virtual goods inside the app.",
           "VOMA не продаёт в приложении функции, подписки или виртуальные товары.",
           "Voma不在应用内出售功能、订阅或虚拟物品。")],
        [t("You keep the ledger", "Книга остаётся у вас", "账本由您保管"),
         t("VOMA does not hold your ledgers and does not provide a ledger cloud. You keep the server, the recovery code, and backups. Without the recovery code, a new device or a change in this device's verification may make the ledgers unrestorable.",
           "VOMA не хранит ваши книги и не предоставляет облако для книг. Сервер, код восстановления и резервные копии храните вы. Без кода восстановления новое устройство или изменение способа проверки на этом устройстве могут сделать книги невосстановимыми.",
           "Voma不保管您的账本，也不提供账本云。服务器、恢复码和备份由您保管。没有恢复码时，换新设备或本机验证方式变更都可能让账本无法恢复。")],
        [t("Your records", "Ваши записи", "记账结果"),
         t("You are responsible for the records you keep. VOMA is not financial, tax, or investment advice.",
           "За свои записи отвечаете вы. VOMA не является финансовой, налоговой или инвестиционной консультацией.",
           "您对自己记录的内容负责。Voma不构成财务、税务或投资建议。")]
    ]

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.t("Privacy and terms", "Конфиденциальность и условия", "隐私与协议")
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            y: 8
            width: Math.min(flick.width - 32, 640)
            spacing: 0
            PartTitle { text: page.t("Privacy policy", "Политика конфиденциальности", "隐私政策") }
            Body {
                Layout.topMargin: 12
                Layout.bottomMargin: 20
                text: page.t("VOMA has no account. We do not show ads or use an advertising identifier.",
                             "У VOMA нет учётной записи. Мы не показываем рекламу и не используем рекламный идентификатор.",
                             "Voma没有账号。我们不展示广告，也不使用广告标识符。")
            }
            Repeater {
                model: page.privacySections
                Section { required property var modelData; heading: modelData[0]; body: modelData[1] }
            }
            PartTitle {
                Layout.topMargin: 8
                text: page.t("Terms of use", "Условия использования", "使用协议")
            }
            Body {
                Layout.topMargin: 12
                Layout.bottomMargin: 20
                text: page.t("Your ledgers and data are yours to keep. If you forget how to unlock them, lose the recovery code, or lose this device, the data cannot be restored. VOMA does not store this data and cannot recover it for you.",
                             "Ваши книги и данные храните вы. Если вы забудете, как их открыть, потеряете код восстановления или это устройство, данные восстановить нельзя. VOMA не хранит эти данные и не может вернуть их вам.",
                             "您的账本和数据由您自己保管。忘记解锁方式、丢失恢复码或丢失这台设备时，数据无法恢复。Voma不存储这些数据，也无法替您找回。")
            }
            Repeater {
                model: page.termsSections
                Section { required property var modelData; heading: modelData[0]; body: modelData[1] }
            }
            ColumnLayout {
                visible: about.contactAddress.length > 0
                Layout.fillWidth: true
                spacing: 8
                Heading { text: page.t("Contact", "Контакт", "联系") }
                TextEdit {
                    objectName: "contactAddress"
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: about.contactAddress
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: "#C8924A"
                    TapHandler { onTapped: about.mailContact() }
                }
            }
        }
    }

    component PartTitle: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.Bold
        color: VomaColors.ink
    }
    component Heading: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 16
        font.weight: Font.Bold
        color: VomaColors.ink
    }
    component Body: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
    }
    component Section: ColumnLayout {
        property alias heading: sectionHeading.text
        property alias body: sectionBody.text
        Layout.fillWidth: true
        Layout.bottomMargin: 20
        spacing: 8
        Heading { id: sectionHeading }
        Body { id: sectionBody; visible: text.length > 0 }
    }
}
