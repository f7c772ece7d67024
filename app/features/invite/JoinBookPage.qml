import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Where this device joins a book it was invited into: the user picks the one
// saved cloud to wait on, the other side takes this device's card, and every
// invitation found there is joined. While a book is joined and first pulled the
// page shows the progress and cannot be left; it closes with true once done.
Rectangle {
    id: page
    objectName: "joinBookPage"
    property bool canGoBack: true
    // The view on screen; the screenshots set it to draw each view.
    property string shownView: join.view
    readonly property bool backBlocked: shownView === "progress"
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    JoinBook {
        id: join
        objectName: "joinBook"
        localeName: AppLocalizations.localeName
        onJoined: PageNav.closePage(page, true)
    }
    function scan() {
        PageNav.openPanelPage(page, scanPage, {}).then(cloud => {
            if (cloud && cloud.id) join.select(cloud.id)
        })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack && !page.backBlocked
        title: AppLocalizations.pick("Join a ledger", "Вступить в книгу", "加入账本")
    }

    // The first pull of the joined book.
    Column {
        objectName: "joinProgress"
        visible: page.shownView === "progress"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        SmoothCircularProgressIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            strokeWidth: 3.5
            targetValue: join.percent < 0 ? null : join.percent / 100
        }
        ProgressText {
            objectName: "joinProgressText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: join.percent < 0 ? AppLocalizations.pick("Loading", "Загрузка", "加载中")
                                   : AppLocalizations.pick("Loading ", "Загрузка ", "加载中 ") + join.percent + "%"
            font: Qt.font({ family: VomaFonts.family, pixelSize: 17, weight: Font.DemiBold })
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: AppLocalizations.pick("Please stay in the app so loading is not interrupted",
                                        "Не выходите из приложения, чтобы загрузка не прервалась",
                                        "请停留在应用内，以免加载中断")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
    }

    // A join that did not finish.
    Column {
        objectName: "joinRetry"
        visible: page.shownView === "retry"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 20
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: AppLocalizations.pick("The book has not finished syncing. Please retry.",
                                        "Книга ещё не синхронизировалась до конца. Повторите попытку.",
                                        "账本尚未同步完成，请重试。")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
        TreasureButton {
            objectName: "joinRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppLocalizations.pick("Retry", "Повторить", "重试")
            onClicked: join.retry()
        }
    }

    Flickable {
        visible: page.shownView === "waiting"
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 560)
            spacing: 16
            Muted {
                objectName: "joinGuidance"
                text: join.clouds.length === 0
                      ? AppLocalizations.pick("Scan to add a cloud, then tap it and wait for an invite. The create token is not needed.",
                                              "Добавьте облако по QR-коду, затем выберите его и ждите приглашения. Токен создания не нужен.",
                                              "先扫码添加云端，再点选它等待邀请。不需要建账令牌。")
                      : AppLocalizations.pick("Tap one cloud. This device waits for an invite only there. The create token is not needed.",
                                              "Выберите одно облако. Устройство будет ждать приглашения только там. Токен создания не нужен.",
                                              "点选一个云端，本机只在那里等待邀请。不需要建账令牌。")
            }
            CardColumn {
                width: parent.width
                cardColor: page.cardColor
                Text {
                    objectName: "joinNoClouds"
                    visible: join.clouds.length === 0
                    width: parent.width
                    padding: 16
                    text: AppLocalizations.pick("No private clouds yet", "Частных облаков пока нет", "还没有私有云")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.inkMuted
                }
                Repeater {
                    model: join.clouds
                    CloudChoiceRow {
                        required property var modelData
                        required property int index
                        objectName: "joinCloud_" + modelData.id
                        hairline: index > 0
                        title: modelData.title
                        subtitle: modelData.subtitle
                        chosen: modelData.chosen
                        onTapped: join.select(modelData.id)
                    }
                }
                ActionRow {
                    objectName: "joinScan"
                    label: AppLocalizations.pick("Scan to add", "Добавить по QR", "扫码添加")
                    onTapped: page.scan()
                }
            }
            CardColumn {
                width: parent.width
                cardColor: page.cardColor
                Column {
                    width: parent.width
                    padding: 16
                    spacing: 10
                    Muted {
                        width: parent.width - 32
                        text: AppLocalizations.pick("Device code", "Код устройства", "设备码")
                    }
                    Text {
                        objectName: "joinDeviceCode"
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        text: join.deviceCode
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        color: VomaColors.ink
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 196
                        height: 196
                        radius: 12
                        color: "white"
                        PayloadQr {
                            objectName: "joinCardQr"
                            anchors.centerIn: parent
                            width: 180
                            height: 180
                            size: 180
                            payload: join.deviceCardText
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: AppLocalizations.pick("Encryption public key", "Открытый ключ шифрования", "加密公钥")
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            color: VomaColors.inkMuted
                        }
                        VomaListIconButton {
                            objectName: "joinCopyCard"
                            icon: 0xEA7A
                            tooltip: AppLocalizations.pick("Copied", "Скопировано", "已复制")
                            onPressed: {
                                join.copyCard()
                                message.show(AppLocalizations.pick("Copied", "Скопировано", "已复制"))
                            }
                        }
                    }
                    Muted {
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        text: AppLocalizations.pick("Ask the other side to scan this QR code, or copy the complete public key text below and paste it into Enter manually. The short device code is only for identifying the device.",
                                                    "Попросите другую сторону отсканировать этот QR-код или скопируйте полный текст открытого ключа и вставьте его в «Ввести вручную». Короткий код нужен только для опознания устройства.",
                                                    "请对方扫描此二维码，或复制下方完整公钥文本，粘贴到“手动输入”。设备短码仅用于辨认设备。")
                    }
                    Row {
                        objectName: "joinStayHint"
                        visible: join.waiting
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: String.fromCodePoint(0xEAC5)
                            textFormat: Text.PlainText
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 18
                            color: VomaColors.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: AppLocalizations.pick("Stay on this page until you have been added.",
                                                        "Оставайтесь на этой странице, пока вас не добавят.",
                                                        "请停留在此页面，直到对方添加完成。")
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: VomaColors.ink
                        }
                    }
                }
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "joinMessage"
    }
    component Muted: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    component ActionRow: Rectangle {
        id: action
        property string label
        signal tapped
        width: parent ? parent.width : 0
        implicitHeight: 52
        color: "transparent"
        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            height: 1
            color: VomaColors.hairline
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 12
            Text {
                text: String.fromCodePoint(0xEBC8)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: VomaColors.deepGold
            }
            Text {
                text: action.label
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.deepGold
            }
        }
        TapHandler { onTapped: action.tapped() }
    }
    Component {
        id: scanPage
        CloudScanPage {}
    }
}
