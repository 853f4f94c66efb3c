import asyncio

from quorvel import scribe


async def main():
    helper = scribe()  # its key events: `async for event in helper`, or on_event=
    print(await helper.ready)
    helper.set_trigger("F5")
    print(await helper.snapshot())
    await helper.set_clipboard("milk and eggs")
    print(await helper.paste_chord(submit=False, confirm=True))  # read, landed, chord
    print(await helper.stop())


asyncio.run(main())
