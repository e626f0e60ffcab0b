<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ButtonMonitorPage</name>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duty (%)</source>
        <translation>占空比(%)</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>频率</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>监控</translation>
    </message>
    <message>
        <source>ParameterName</source>
        <translation>参数名称</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>功率</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>Weld speed (mm/s)</source>
        <translation>焊接速度(mm/s)</translation>
    </message>
    <message>
        <source>Wire Speed</source>
        <translation>焊丝速度</translation>
    </message>
</context>
<context>
    <name>CustomChart</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaserWeldPage</name>
    <message>
        <source>Char. Curve</source>
        <translation>特性曲线</translation>
    </message>
    <message>
        <source>Characteristic curves</source>
        <translation>特性曲线</translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Laser Tracking</source>
        <translation>激光跟踪</translation>
    </message>
    <message>
        <source>Parmeter Setting</source>
        <translation>焊接设置</translation>
    </message>
    <message>
        <source>Soldering I/O</source>
        <translation>焊接I/O</translation>
    </message>
    <message>
        <source>Weld Data</source>
        <translation>焊接参数</translation>
    </message>
    <message>
        <source>Weld I/O</source>
        <translation>焊接 I/O</translation>
    </message>
    <message>
        <source>Weld Setup</source>
        <translation>焊接设置</translation>
    </message>
    <message>
        <source>Welding Parameters</source>
        <translation>焊接参数</translation>
    </message>
</context>
<context>
    <name>venkit::Lumvara</name>
    <message>
        <source>Feed wire failed. Please check logs.</source>
        <translation>送丝失败</translation>
    </message>
    <message>
        <source>Feed wire successfully</source>
        <translation>送丝成功</translation>
    </message>
    <message>
        <source>Insufficient user permissions!</source>
        <translation>用户权限不足!</translation>
    </message>
    <message>
        <source>Laser Welding</source>
        <translation>激光焊接</translation>
    </message>
    <message>
        <source>Open gas failed. Please check logs.</source>
        <translation>手动送气失败</translation>
    </message>
    <message>
        <source>Open gas successfully</source>
        <translation>手动送气成功</translation>
    </message>
    <message>
        <source>ProtectGas</source>
        <translation>保护气</translation>
    </message>
    <message>
        <source>Red Light</source>
        <translation>红光</translation>
    </message>
    <message>
        <source>Retract Wire</source>
        <translation>退丝</translation>
    </message>
    <message>
        <source>Retract wire failed. Please check logs.</source>
        <translation>退丝失败</translation>
    </message>
    <message>
        <source>Retract wire successfully</source>
        <translation>退丝成功</translation>
    </message>
    <message>
        <source>Switch to RealWdlding</source>
        <translation>切换为焊接模式</translation>
    </message>
    <message>
        <source>Switch to VirtualWelding</source>
        <translation>切换为非焊接模式</translation>
    </message>
    <message>
        <source>Switch work mode failed</source>
        <translation>切换工作模式失败</translation>
    </message>
    <message>
        <source>Wiring</source>
        <translation>送丝</translation>
    </message>
    <message>
        <source>Work mode</source>
        <translation>工作模式</translation>
    </message>
</context>
</TS>
