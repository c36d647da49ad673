<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>t6::panel::PanelWindow</name>
    <message>
        <source>Ventra面板-Oroval</source>
        <translation>Ventra Panel - Oroval</translation>
    </message>
    <message>
        <source>无新版本</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <source>有新版本,点击更新</source>
        <translation>Update now</translation>
    </message>
    <message>
        <source>下载完成，等待写入</source>
        <translation>Downloaded, waiting to write</translation>
    </message>
    <message>
        <source>写入完成，更新成功</source>
        <translation>Written: update complete</translation>
    </message>
    <message>
        <source>正在等待系统允许当前用户打开刚接入的声卡（暂时没有权限）</source>
        <translation>Waiting for the system to let this user open the card that has just arrived (permission denied so far)</translation>
    </message>
    <message>
        <source>没有找到Oroval声卡</source>
        <translation>No Oroval sound card found</translation>
    </message>
    <message>
        <source>OrovalVentra声卡连接</source>
        <translation>Oroval Ventra card connected</translation>
    </message>
    <message>
        <source>更新提醒</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>电池电量低（%1 V），请先充电再更新固件</source>
        <translation>Battery low (%1 V): charge the card before updating its firmware</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>关于 Ventra面板(&amp;A)...</source>
        <translation>&amp;About Ventra Panel...</translation>
    </message>
    <message>
        <source>声卡正被其他程序使用</source>
        <translation>the card is in use by another program</translation>
    </message>
    <message>
        <source>声卡正被 %1（PID %2）使用</source>
        <translation>the card is in use by PID %2 (%1)</translation>
    </message>
    <message>
        <source>声卡没有应答，正在重试…</source>
        <translation>The card is not answering; retrying…</translation>
    </message>
    <message>
        <source>固件写入失败</source>
        <translation>Firmware write failed</translation>
    </message>
    <message>
        <source>固件写入失败：声卡确认了偏移 %1，应为 %2；固件未提交，请再点击更新重试</source>
        <translation>Firmware write failed: the card confirmed offset %1 for the block sent at %2. The firmware was not committed; click Update now to try again.</translation>
    </message>
    <message>
        <source>固件写入失败：声卡在偏移 %1 确认了 %2 字节，应为 %3 字节；固件未提交，请再点击更新重试</source>
        <translation>Firmware write failed: at offset %1 the card confirmed %2 bytes of a block of %3. The firmware was not committed; click Update now to try again.</translation>
    </message>
    <message>
        <source>固件写入失败：固件还没有发送完，声卡就回答了写入结束（%1）；请再点击更新重试</source>
        <translation>Firmware write failed: the card answered the end of the write (%1) before the whole firmware was sent. Click Update now to try again.</translation>
    </message>
    <message>
        <source>固件写入失败：声卡没有确认写入的固件（%1）；请再点击更新重试</source>
        <translation>Firmware write failed: the card did not confirm the written firmware (%1). Click Update now to try again.</translation>
    </message>
    <message>
        <source>固件写入失败：声卡没有确认写入的固件；请再点击更新重试</source>
        <translation>Firmware write failed: the card did not confirm the written firmware. Click Update now to try again.</translation>
    </message>
    <message>
        <source>固件已更新到 %1</source>
        <translation>Firmware updated to %1</translation>
    </message>
    <message>
        <source>声卡正在重启，进入新固件…</source>
        <translation>Restarting into the new firmware…</translation>
    </message>
</context>
<context>
    <name>t6::panel::DialogPage</name>
    <message>
        <source>场景</source>
        <translation>Scene</translation>
    </message>
    <message>
        <source>聊天</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>唱歌</source>
        <translation>Sing</translation>
    </message>
    <message>
        <source>喊麦</source>
        <translation>MC</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Misc</translation>
    </message>
    <message>
        <source>效果选择</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>音量</source>
        <comment>group</comment>
        <translation>Volume</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>混响</source>
        <translation>Reverb</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>话筒</source>
        <translation>Mic</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>伴奏</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>高切</source>
        <translation>Hi Cut</translation>
    </message>
    <message>
        <source>直播</source>
        <translation>Stream</translation>
    </message>
    <message>
        <source>低切</source>
        <translation>Lo Cut</translation>
    </message>
    <message>
        <source>降噪</source>
        <translation>Noise Reduction</translation>
    </message>
    <message>
        <source>降噪范围：</source>
        <translation>Depth:</translation>
    </message>
    <message>
        <source>底噪范围：</source>
        <translation>Floor:</translation>
    </message>
    <message>
        <source>在线升级</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>无新版本</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>音调调节</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>音调</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>电音</source>
        <translation>Pitch Correction</translation>
    </message>
    <message>
        <source>综合</source>
        <translation>General</translation>
    </message>
    <message>
        <source>国标</source>
        <translation>CTIA</translation>
    </message>
    <message>
        <source>港标</source>
        <translation>OMTP</translation>
    </message>
    <message>
        <source>耳机插头的接线标准：国标（CTIA），或港标（OMTP）</source>
        <translation>The headset plug&apos;s wiring: CTIA (most headsets today) or OMTP (older ones)</translation>
    </message>
    <message>
        <source>立体混音</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>充电</source>
        <translation>Charging</translation>
    </message>
    <message>
        <source>特效设置</source>
        <translation>Sound Effects</translation>
    </message>
    <message>
        <source>没有找到Oroval声卡</source>
        <translation>No Oroval sound card found</translation>
    </message>
    <message>
        <source>电池：</source>
        <translation>Battery:</translation>
    </message>
</context>
<context>
    <name>t6::panel::FieldCaptions</name>
    <message>
        <source>混响音量</source>
        <translation>Reverb level</translation>
    </message>
    <message>
        <source>混响延时</source>
        <translation>Reverb delay</translation>
    </message>
    <message>
        <source>混响高切</source>
        <translation>Reverb high cut</translation>
    </message>
    <message>
        <source>混响低切</source>
        <translation>Reverb low cut</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>话筒</source>
        <translation>Mic</translation>
    </message>
    <message>
        <source>伴奏</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>直播</source>
        <translation>Stream</translation>
    </message>
    <message>
        <source>闪避</source>
        <translation>Ducking</translation>
    </message>
    <message>
        <source>电音开关</source>
        <translation>Correct Pitch</translation>
    </message>
    <message>
        <source>音调</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>提示音</source>
        <translation>Prompts</translation>
    </message>
    <message>
        <source>耳返</source>
        <translation>In-Ear</translation>
    </message>
    <message>
        <source>国标</source>
        <translation>CTIA</translation>
    </message>
    <message>
        <source>开关</source>
        <translation>On</translation>
    </message>
    <message>
        <source>降噪范围</source>
        <translation>Noise reduction depth</translation>
    </message>
    <message>
        <source>底噪范围</source>
        <translation>Noise floor</translation>
    </message>
    <message>
        <source>特效音量</source>
        <translation>Effects volume</translation>
    </message>
</context>
<context>
    <name>t6::panel::PresetChoice</name>
    <message>
        <source>自定1</source>
        <translation>Custom 1</translation>
    </message>
    <message>
        <source>主持1</source>
        <translation>Host 1</translation>
    </message>
    <message>
        <source>主持2</source>
        <translation>Host 2</translation>
    </message>
    <message>
        <source>电台1</source>
        <translation>Radio 1</translation>
    </message>
    <message>
        <source>电台2</source>
        <translation>Radio 2</translation>
    </message>
    <message>
        <source>电话1</source>
        <translation>Phone 1</translation>
    </message>
    <message>
        <source>电话2</source>
        <translation>Phone 2</translation>
    </message>
    <message>
        <source>男变女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>女变男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>娃娃音</source>
        <translation>Child</translation>
    </message>
</context>
<context>
    <name>t6::panel::PanelApp</name>
    <message>
        <source>Windows 套接字初始化失败。</source>
        <translation>The network library (libcurl) could not be started.</translation>
    </message>
</context>
<context>
    <name>t6::panel::PanelReleaseCheck</name>
    <message>
        <source>新面板提醒</source>
        <translation>New Panel Version</translation>
    </message>
</context>
<context>
    <name>t6::panel::PromptTexts</name>
    <message>
        <source>改善内容：</source>
        <translation>Improvements: </translation>
    </message>
    <message>
        <source>当前版本：</source>
        <translation>Current version: </translation>
    </message>
    <message>
        <source>新的版本：</source>
        <translation>New version: </translation>
    </message>
    <message>
        <source>更新过程中请保持Ventra连接电脑</source>
        <translation>Keep the Ventra connected to the computer during the update.</translation>
    </message>
    <message>
        <source>是否需要更新？</source>
        <translation>Update now?</translation>
    </message>
    <message>
        <source>    Ventra面板有更新的版本(</source>
        <translation>A newer Ventra panel is out (</translation>
    </message>
    <message>
        <source>)，请到Oroval官网（</source>
        <translation>). Download it from Oroval's website (</translation>
    </message>
    <message>
        <source>）下载，或找Oroval售后获取。</source>
        <translation>) or ask Oroval's after-sales service.</translation>
    </message>
    <message>
        <source>    是否去官网下载？</source>
        <translation>Open the website now?</translation>
    </message>
</context>
<context>
    <name>t6::panel::EffectNames</name>
    <message>
        <source>么么哒</source>
        <translation>Mwah</translation>
    </message>
    <message>
        <source>乌鸦飞过</source>
        <translation>Crows</translation>
    </message>
    <message>
        <source>轻微掌声</source>
        <translation>Applause</translation>
    </message>
    <message>
        <source>群众笑声</source>
        <translation>Laughter</translation>
    </message>
    <message>
        <source>欢呼掌声</source>
        <translation>Cheers</translation>
    </message>
    <message>
        <source>多人笑声</source>
        <translation>Big Laugh</translation>
    </message>
    <message>
        <source>鄙视</source>
        <translation>Scorn</translation>
    </message>
    <message>
        <source>搞笑</source>
        <translation>Comic</translation>
    </message>
    <message>
        <source>短笑</source>
        <translation>Chuckle</translation>
    </message>
    <message>
        <source>要厚道</source>
        <translation>Play Nice</translation>
    </message>
    <message>
        <source>幽默</source>
        <translation>Humour</translation>
    </message>
    <message>
        <source>神经热线</source>
        <translation>Crazy Call</translation>
    </message>
    <message>
        <source>岚客笑声</source>
        <translation>Cackle</translation>
    </message>
    <message>
        <source>急救</source>
        <translation>Siren</translation>
    </message>
    <message>
        <source>倒数</source>
        <translation>3-2-1</translation>
    </message>
    <message>
        <source>急促敲门</source>
        <translation>Knocking</translation>
    </message>
    <message>
        <source>欢快</source>
        <translation>Cheerful</translation>
    </message>
    <message>
        <source>心跳</source>
        <translation>Heartbeat</translation>
    </message>
    <message>
        <source>小贤笑声</source>
        <translation>Giggle</translation>
    </message>
    <message>
        <source>尴尬</source>
        <translation>Awkward</translation>
    </message>
    <message>
        <source>小黄人笑</source>
        <translation>Squeaky</translation>
    </message>
    <message>
        <source>男宾出场</source>
        <translation>His Entry</translation>
    </message>
    <message>
        <source>女宾出场</source>
        <translation>Her Entry</translation>
    </message>
    <message>
        <source>不错哟</source>
        <translation>Not Bad</translation>
    </message>
    <message>
        <source>弹簧</source>
        <translation>Boing</translation>
    </message>
    <message>
        <source>哈利路亚</source>
        <translation>Hallelujah</translation>
    </message>
    <message>
        <source>Duang</source>
        <translation>Duang</translation>
    </message>
    <message>
        <source>口哨</source>
        <translation>Whistle</translation>
    </message>
    <message>
        <source>汽车飞速</source>
        <translation>Race Car</translation>
    </message>
    <message>
        <source>汽车漂移</source>
        <translation>Drift</translation>
    </message>
    <message>
        <source>亲吻</source>
        <translation>Kiss</translation>
    </message>
    <message>
        <source>贼拉拉爱</source>
        <translation>Love You</translation>
    </message>
    <message>
        <source>猪八戒</source>
        <translation>Pigsy</translation>
    </message>
    <message>
        <source>婚礼开场</source>
        <translation>Wedding</translation>
    </message>
    <message>
        <source>我喜欢你</source>
        <translation>I Like You</translation>
    </message>
    <message>
        <source>甩葱歌</source>
        <translation>Leek Song</translation>
    </message>
    <message>
        <source>左边</source>
        <translation>left</translation>
    </message>
    <message>
        <source>上面</source>
        <translation>top</translation>
    </message>
    <message>
        <source>右边</source>
        <translation>right</translation>
    </message>
    <message>
        <source>下面</source>
        <translation>bottom</translation>
    </message>
</context>
<context>
    <name>t6::panel::AboutBox</name>
    <message>
        <source>关于Ventra面板</source>
        <translation>About Ventra Panel</translation>
    </message>
    <message>
        <source>名字：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>面板版本：</source>
        <translation>Panel version:</translation>
    </message>
</context>
<context>
    <name>t6::panel::EffectChooser</name>
    <message>
        <source>主持特效编辑</source>
        <translation>Host Effects</translation>
    </message>
    <message>
        <source>请选择 %1 按键需要替换的主持特效：</source>
        <translation>Choose the host effect for the %1 button:</translation>
    </message>
    <message>
        <source>试听</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>t6::panel::StartAtLogin</name>
    <message>
        <source>开机启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>无法设置开机启动：%1</source>
        <translation>Start at login could not be turned on: %1</translation>
    </message>
    <message>
        <source>无法取消开机启动：%1</source>
        <translation>Start at login could not be turned off: %1</translation>
    </message>
</context>
<context>
    <name>t6::panel::BatteryNotifier</name>
    <message>
        <source>声卡电量低</source>
        <translation>Sound card battery low</translation>
    </message>
    <message>
        <source>声卡电池电压为 %1，请尽快充电。</source>
        <translation>The card&apos;s battery is at %1: charge it soon.</translation>
    </message>
</context>
<context>
    <name>t6::panel::ProfilePicker</name>
    <message>
        <source>配置文件</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>搜索配置文件</source>
        <translation>Search profiles</translation>
    </message>
</context>
<context>
    <name>t6::panel::ProfileMenu</name>
    <message>
        <source>配置文件</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>更多配置文件…</source>
        <translation>More profiles…</translation>
    </message>
    <message>
        <source>将当前设置另存为…</source>
        <translation>Save current settings as…</translation>
    </message>
    <message>
        <source>将当前设置另存为</source>
        <translation>Save current settings as</translation>
    </message>
    <message>
        <source>配置文件名称：</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <source>配置文件“%1”未应用，声卡的设置未改变：%2</source>
        <translation>Profile “%1” was not applied; the card’s settings are unchanged: %2</translation>
    </message>
    <message>
        <source>配置文件“%1”未保存：%2</source>
        <translation>Profile “%1” was not saved: %2</translation>
    </message>
    <message>
        <source>配置文件“%1”已存在。要替换它吗？</source>
        <translation>Profile “%1” exists. Replace it?</translation>
    </message>
    <message>
        <source>没有保存配置文件的文件夹（HOME 与 XDG_CONFIG_HOME 均未设置）</source>
        <translation>there is no folder for profiles (neither HOME nor XDG_CONFIG_HOME is set)</translation>
    </message>
    <message>
        <source>声卡尚未报告其设置</source>
        <translation>the card has not reported its settings yet</translation>
    </message>
    <message>
        <source>声卡未连接</source>
        <translation>the card is not connected</translation>
    </message>
    <message>
        <source>正在升级固件</source>
        <translation>a firmware write is running</translation>
    </message>
    <message>
        <source>声卡的固件不认识 %1</source>
        <translation>the card’s firmware does not know %1</translation>
    </message>
    <message>
        <source>声卡未接受该设置</source>
        <translation>the card did not take the settings</translation>
    </message>
</context>
<context>
    <name>t6::panel::QuickActionTexts</name>
    <message>
        <source>场景：聊天</source>
        <translation>Scene: Chat</translation>
    </message>
    <message>
        <source>场景：唱歌</source>
        <translation>Scene: Sing</translation>
    </message>
    <message>
        <source>场景：喊麦</source>
        <translation>Scene: MC</translation>
    </message>
    <message>
        <source>场景：其他</source>
        <translation>Scene: Misc</translation>
    </message>
    <message>
        <source>播放%1按键的特效</source>
        <translation>Play the %1 button&apos;s effect</translation>
    </message>
    <message>
        <source>播放%1按键的特效：%2</source>
        <translation>Play the %1 button&apos;s effect: %2</translation>
    </message>
    <message>
        <source>麦克风静音</source>
        <translation>Mute the microphone</translation>
    </message>
    <message>
        <source>麦克风静音/取消静音</source>
        <translation>Mute/unmute the microphone</translation>
    </message>
    <message>
        <source>麦克风音量加一档</source>
        <translation>Microphone volume one step up</translation>
    </message>
    <message>
        <source>麦克风音量减一档</source>
        <translation>Microphone volume one step down</translation>
    </message>
</context>
<context>
    <name>t6::panel::TrayBattery</name>
    <message>
        <source>Ventra面板</source>
        <translation>Ventra Panel</translation>
    </message>
</context>
<context>
    <name>t6::panel::RemoteItem</name>
    <message>
        <source>手机遥控…</source>
        <translation>Remote from a phone…</translation>
    </message>
</context>
<context>
    <name>t6::panel::RemoteDialog</name>
    <message>
        <source>开启手机遥控</source>
        <translation>Remote on</translation>
    </message>
    <message>
        <source>手机遥控</source>
        <translation>Remote from a phone</translation>
    </message>
    <message>
        <source>手机遥控已关闭，没有任何程序在网络上等待连接。</source>
        <translation>The remote is off: nothing on this computer waits for a phone on the network.</translation>
    </message>
    <message>
        <source>正在开启手机遥控…</source>
        <translation>Turning the remote on…</translation>
    </message>
    <message>
        <source>用与这台电脑在同一网络中的手机扫描二维码，或在手机的浏览器中打开下面的地址。知道这个地址的人都能操作声卡：只在可信的网络中开启。</source>
        <translation>Scan the QR code with a phone on the same network as this computer, or open the address below in the phone's browser. Whoever knows this address can work the card: turn the remote on only on a network you trust.</translation>
    </message>
</context>
<context>
    <name>t6::panel::RemoteProcess</name>
    <message>
        <source>手机遥控程序在 %1 秒内没有开始监听。</source>
        <translation>The remote's program did not start listening within %1 seconds.</translation>
    </message>
    <message>
        <source>手机遥控程序的回答无法理解。</source>
        <translation>The remote's program gave an answer the panel does not understand.</translation>
    </message>
    <message>
        <source>手机遥控程序的回答无法理解：%1</source>
        <translation>The remote's program gave an answer the panel does not understand: %1</translation>
    </message>
    <message>
        <source>找不到手机遥控程序 %1。</source>
        <translation>The remote's program %1 is missing.</translation>
    </message>
    <message>
        <source>无法启动手机遥控程序 %1：%2</source>
        <translation>The remote's program %1 could not be started: %2</translation>
    </message>
    <message>
        <source>手机遥控程序意外结束了。</source>
        <translation>The remote's program ended unexpectedly.</translation>
    </message>
    <message>
        <source>手机遥控无法开始监听。</source>
        <translation>The remote could not start listening.</translation>
    </message>
</context>
<context>
    <name>t6::panel::RemoteSwitch</name>
    <message>
        <source>这台电脑没有连上手机能到达的本地网络。请连上无线网络或有线网络，再开启手机遥控。</source>
        <translation>This computer is on no local network a phone could reach it through. Connect it to Wi-Fi or a wired network, then turn the remote on again.</translation>
    </message>
</context>
</TS>
