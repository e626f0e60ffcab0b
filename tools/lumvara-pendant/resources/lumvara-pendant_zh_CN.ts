<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PendantWindow</name>
    <message>
        <source>controller linked</source>
        <translation>控制器已连接</translation>
    </message>
    <message>
        <source>controller not linked</source>
        <translation>控制器未连接</translation>
    </message>
    <message>
        <source>controller starting</source>
        <translation>控制器启动中</translation>
    </message>
    <message>
        <source>info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
</context>
</TS>
