// board_config.js PORT IO DOOR_COMMAND [ARG...], run in an enigma-bbs folder: telnet on
// 127.0.0.1:PORT alone, the door DRAV running DOOR_COMMAND with ARG... (ENiGMA's placeholders
// such as {dropFilePath} and {srvPort} filled in) on IO (stdio or socket), and the log-in
// going straight to the door, so that a caller's keys need not follow the board's pages.
'use strict';
const fs = require('fs');
const path = require('path');
const hjson = require('module').createRequire(path.join(process.cwd(), 'package.json'))('hjson');
const [port, io, cmd, ...args] = process.argv.slice(2);
if (!cmd || !['stdio', 'socket'].includes(io)) {
    console.error('usage: board_config.js PORT stdio|socket DOOR_COMMAND [ARG...]');
    process.exit(2);
}
const opts = { bracesSameLine: true, space: 4, keepWsc: true, quotes: 'all', emitRootBraces: true, eol: '\n' };
const edit = (file, change) => {
    const tree = hjson.rt.parse(fs.readFileSync(file, 'utf8'));
    change(tree);
    fs.writeFileSync(file, hjson.rt.stringify(tree, opts));
};

edit(path.join('config', 'config.hjson'), cfg => {
    cfg.loginServers.telnet.port = parseInt(port, 10);
    cfg.loginServers.telnet.address = '127.0.0.1';
});
const menus = path.join('config', 'menus');
const doors = fs.readdirSync(menus).find(f => f.endsWith('-doors.hjson'));
edit(path.join(menus, doors), tree => {
    Object.assign(tree.menus.doorDrav.config, { cmd, args, io });
});
const login = path.join(menus, fs.readdirSync(menus).find(f => f.endsWith('-login.hjson')));
const text = fs.readFileSync(login, 'utf8');
const straight = text.replace(/next: fullLoginSequenceLoginArt\b/g, 'next: doorDrav');
if (straight === text) throw new Error('no log-in sequence to send to the door in ' + login);
fs.writeFileSync(login, straight);
