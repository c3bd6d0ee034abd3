// A game through a proxy over wss://: a host, a guest and a spectator, each a WebSocket of
// node's own, trusting the test's certificate (NODE_EXTRA_CA_CERTS).
//   node --experimental-websocket wss_client.js wss://127.0.0.1:PORT/relay
// Exit status 0 when each hears what it should, 1 (saying what went wrong) otherwise.
'use strict';

const url = process.argv[2];

// A client whose messages are awaited one by one.
function connect() {
  const socket = new WebSocket(url);
  const heard = [];
  const waiting = [];
  socket.addEventListener('message', (event) => {
    if (event.data === 'ping') return;
    const next = waiting.shift();
    if (next) next(event.data);
    else heard.push(event.data);
  });
  const opened = new Promise((resolve, reject) => {
    socket.addEventListener('open', resolve);
    socket.addEventListener('error', () => reject(new Error(`cannot connect to ${url}`)));
  });
  return opened.then(() => ({
    send: (text) => socket.send(text),
    next: () => (heard.length ? Promise.resolve(heard.shift())
                              : new Promise((resolve) => waiting.push(resolve))),
    close: () => socket.close(),
  }));
}

function expect(what, got, wanted) {
  if (!(wanted instanceof RegExp ? wanted.test(got) : got === wanted)) {
    throw new Error(`${what}: heard '${got}', not '${wanted}'`);
  }
}

async function main() {
  const host = await connect();
  host.send('relay host');
  const hosting = await host.next();
  // The relay serves the page here too, and says so to the host.
  expect('the host', hosting, /^relay hosting [A-Z2-9]{6} [A-Z2-9]{26} page$/);
  const code = hosting.split(' ')[2];
  const guest = await connect();
  guest.send(`relay join ${code}`);
  expect('the guest', await guest.next(), /^relay joined [A-Z2-9]{26}$/);
  expect('the host', await host.next(), 'relay paired');
  const spectator = await connect();
  spectator.send(`relay watch ${code}`);
  expect('the spectator', await spectator.next(), 'relay watching');
  guest.send('moonbarr-net 1 behaviour 1');
  expect('the host', await host.next(), 'moonbarr-net 1 behaviour 1');
  for (const line of ['moonbarr-net 1 behaviour 1', 'seed 7', 'keys enter']) {
    host.send(line);
    expect('the guest', await guest.next(), line);
    expect('the spectator', await spectator.next(), line);
  }
  for (const client of [host, guest, spectator]) client.close();
}

const ceiling = setTimeout(() => {
  console.error('FAILED: no answer within a minute');
  process.exit(1);
}, 60_000);
main().then(() => {
  clearTimeout(ceiling);
  console.log('a game played through the proxy over wss://');
}, (error) => {
  console.error(`FAILED: ${error.message}`);
  process.exit(1);
});
