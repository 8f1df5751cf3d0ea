#!/usr/bin/python3
"""A scripted capture: attaches the first board on USB, triggers on a data
packet holding a data block, runs the capture until the board stops and
saves the trace.

    capture.py [--bus ADDRESS] DATA_BLOCKS.dat BLOCK_NAME OUTPUT.smp

DATA_BLOCKS.dat is a data-blocks file saved by the program, BLOCK_NAME one
of its blocks, OUTPUT.smp the trace to write (absolute paths). The program
is reached on the session bus (started for the script when it does not
run), or on the bus at ADDRESS. Needs python3-dbus.
"""
import argparse
import sys
import time

import dbus

NAME = 'org.ostrelva.Automation'
FACTORY = '/org/ostrelva/Automation'
# The trigger kind "Data" and the data packet kind "any data packet".
TRIGGER_DATA = 2
ANY_DATA_PACKET = 0


def interface(bus, path, name):
    return dbus.Interface(bus.get_object(NAME, path), NAME + '.' + name)


def check(what, status):
    if int(status) != 0:
        sys.exit('%s failed with status %d' % (what, int(status)))


def main():
    parser = argparse.ArgumentParser(description='Runs one capture on the first USB board.')
    parser.add_argument('--bus', help='the bus address (default: the session bus)')
    parser.add_argument('blocks', help='data-blocks file (.dat)')
    parser.add_argument('block', help='the data block the trigger looks for')
    parser.add_argument('output', help='the trace to write (.smp)')
    parser.add_argument('--timeout', type=float, default=60.0, help='seconds to wait for the capture')
    args = parser.parse_args()

    bus = dbus.bus.BusConnection(args.bus) if args.bus else dbus.SessionBus()
    factory = dbus.Interface(bus.get_object(NAME, FACTORY), NAME)

    services_path = factory.CreateObject('USB.UsbGeneralServices')
    services = interface(bus, services_path, 'UsbGeneralServices')
    boards = [board for board in str(services.GetDeviceIDList(2)).split(',') if board]
    if not boards:
        sys.exit('no board on USB')
    check('AttachToDevice', services.AttachToDevice(boards[0]))

    project_path = factory.CreateObject('USB.UsbEasyDataCapturePrj')
    project = interface(bus, project_path, 'UsbEasyDataCapturePrj')
    setting = interface(bus, project.GetSetting(), 'Setting')
    trigger = interface(bus, project.GetCaptureAndTrigger(), 'CaptureAndTrigger')

    check('SetAnalyzerType', project.SetAnalyzerType(dbus.Int16(0)))
    check('SetPAOutputFile', project.SetPAOutputFile(args.output))
    check('SetDataBlockFilePath', setting.SetDataBlockFilePath(args.blocks))
    check('SetTriggerType', trigger.SetTriggerType(dbus.Int16(TRIGGER_DATA)))
    check('SetTriggerDataPacket',
          trigger.SetTriggerDataPacket(dbus.Int16(ANY_DATA_PACKET), args.block, True))

    check('Run', project.Run())
    deadline = time.monotonic() + args.timeout
    while True:
        status, stopped = services.IsHardwareStopped()
        check('IsHardwareStopped', status)
        if stopped:
            break
        if time.monotonic() > deadline:
            project.Stop()
            sys.exit('the capture did not end in time')
        time.sleep(0.1)
    check('SaveOutFiles', services.SaveOutFiles())
    print('captured', args.output)

    factory.Release(project_path)
    factory.Release(services_path)


if __name__ == '__main__':
    main()
